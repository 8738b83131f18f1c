#pragma once
// Kinds of measured cross-country routes. The ordinals are stored in project files.

enum TRouteType : int {
  rtNone,    // no route
  rtOD,      // open distance
  rtReturn,  // out-and-return
  rtPPM,     // flight via one turn point, shown as "Turn Points"
  rtTriFAI,  // FAI triangle
  rtPPMLiv,  // PPM Livingstone
};
constexpr int RouteTypeCount = rtPPMLiv + 1;

struct TRouteInfo {
  TRouteType RouteType = rtNone;
  double Distance = 0;  // [m]
};
