// Shared by the comparison scripts.

// Vincenty's inverse formula on WGS 84 [m], iterated to 1e-12 as the album does (the
// package's own version stops at about 0.6 m).
export function vincenty(p1, p2) {
    const a = 6378137.0, b = 6356752.3142, f = 1 / 298.257223563;
    const rad = Math.PI / 180;
    const U1 = Math.atan((1 - f) * Math.tan(p1.y * rad)), U2 = Math.atan((1 - f) * Math.tan(p2.y * rad));
    const sinU1 = Math.sin(U1), cosU1 = Math.cos(U1), sinU2 = Math.sin(U2), cosU2 = Math.cos(U2);
    const L = (p2.x - p1.x) * rad;
    let lambda = L, prev, sinSigma, cosSigma, sigma, cos2Alpha, cos2SigmaM;
    for (let i = 0; i < 100; i++) {
        const sinL = Math.sin(lambda), cosL = Math.cos(lambda);
        sinSigma = Math.hypot(cosU2 * sinL, cosU1 * sinU2 - sinU1 * cosU2 * cosL);
        if (sinSigma < 1e-12) return 0;
        cosSigma = sinU1 * sinU2 + cosU1 * cosU2 * cosL;
        sigma = Math.atan2(sinSigma, cosSigma);
        const sinAlpha = cosU1 * cosU2 * sinL / sinSigma;
        cos2Alpha = 1 - sinAlpha * sinAlpha;
        cos2SigmaM = cos2Alpha !== 0 ? cosSigma - 2 * sinU1 * sinU2 / cos2Alpha : 0;
        const C = f / 16 * cos2Alpha * (4 + f * (4 - 3 * cos2Alpha));
        prev = lambda;
        lambda = L + (1 - C) * f * sinAlpha * (sigma + C * sinSigma * (cos2SigmaM + C * cosSigma * (2 * cos2SigmaM * cos2SigmaM - 1)));
        if (Math.abs(lambda - prev) <= 1e-12) break;
    }
    const uSq = cos2Alpha * (a * a - b * b) / (b * b);
    const A = 1 + uSq / 16384 * (4096 + uSq * (-768 + uSq * (320 - 175 * uSq)));
    const B = uSq / 1024 * (256 + uSq * (-128 + uSq * (74 - 47 * uSq)));
    const dSigma = B * sinSigma * (cos2SigmaM + B / 4 * (cosSigma * (2 * cos2SigmaM * cos2SigmaM - 1) -
        B / 6 * cos2SigmaM * (4 * sinSigma * sinSigma - 3) * (4 * cos2SigmaM * cos2SigmaM - 3)));
    return b * A * (sigma - dSigma);
}
