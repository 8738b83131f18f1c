OziExplorer Track Point File Version 2.1
WGS 84
Altitude is in Feet
Reserved 3
0,2,255,x
2
  46.5,  7.5,1,  100,40000.5
  90.0,  7.5,0,  100,40000.5
