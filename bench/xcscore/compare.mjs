// Side-by-side comparison of odyssa-measure and the igc-xc-score package on IGC flights.
//
//   npm ci                                  (once, in this folder)
//   node compare.mjs [--measure PATH] [--maxtime S] [--distances FILE] [--xcscore-only] [FILE.igc ...]
//
// --measure: the odyssa-measure binary (default ../../build/release/tools/odyssa-measure);
// --maxtime: seconds igc-xc-score may search per rule before its best is taken as it is (then
// marked "not proven"; default 60); --xcscore-only: only igc-xc-score, one JSON line per flight
// (used by the benchmark measure_bench); --distances: igc-xc-score's distances per rule are taken
// from the JSON lines of an earlier run's output where it has them (its XContest time is always
// measured anew).
//
// The speed table first: for each flight the album's automatic measurement (`odyssa-measure
// --type auto FILE`, every route type, the fastest of three runs) against igc-xc-score's solver
// with its XContest rules (all five at once) and ellipsoidal distances (hp), the ratio of the
// two times, and min, median and max of the ratios.
//
// Then the distance table. Without files it takes every flight of
// ../../../shared/data/flights. For each flight it runs `odyssa-measure --all FILE` (every route
// type) and igc-xc-score's solver with four rule sets:
// two matching the album's (a straight open distance between two fixes, and an FAI triangle:
// every side >= 28 % of the perimeter, closing gap <= 20 % of it, score = perimeter - gap, no
// multiplier, no rounding) and two that come near its other types (an out-and-return closed
// within 3 km, and a flat triangle), which score by other rules: their columns are compared,
// not their ratios. igc-xc-score's turn points are re-measured on the WGS 84
// ellipsoid (Vincenty) so both columns use the same distance; its time is the solver's alone,
// with its default (FCC) distance, as odyssa's is the measurement alone. Prints a Markdown
// table, then one JSON line per flight for further use.

import { execFileSync } from 'child_process';
import * as fs from 'fs';
import * as path from 'path';
import { fileURLToPath } from 'url';
import IGCParser from 'igc-parser';
import { solver, scoringRules } from 'igc-xc-score';
import * as geom from 'igc-xc-score/src/geom.js';
import * as scoring from 'igc-xc-score/src/scoring.js';

const here = path.dirname(fileURLToPath(import.meta.url));
const args = process.argv.slice(2);
let measure = path.join(here, '../../build/release/tools/odyssa-measure');
let maxtime = 60;
let xcscoreOnly = false;
let distancesFile = '';
const files = [];
for (let i = 0; i < args.length; i++) {
    if (args[i] === '--measure') measure = args[++i];
    else if (args[i] === '--maxtime') maxtime = +args[++i];
    else if (args[i] === '--distances') distancesFile = args[++i];
    else if (args[i] === '--xcscore-only') xcscoreOnly = true;
    else files.push(args[i]);
}
if (files.length === 0) {
    const dir = path.join(here, '../../../shared/data/flights');
    for (const f of fs.readdirSync(dir).sort())
        if (/\.igc$/i.test(f)) files.push(path.join(dir, f));
}

const identity = (v) => v;

// Straight open distance between two fixes, the first flown before the second.
const openDistance = {
    name: 'Open distance',
    multiplier: 1,
    bound: (ranges, boxes) => geom.maxDistance2Rectangles(boxes),
    score: (tp) => {
        const d = tp[0].distanceEarth(tp[1]);
        return { distance: d, score: d, tp, legs: [{ name: 'S : F', d, start: tp[0], finish: tp[1] }] };
    },
    rounding: identity,
    cardinality: 2,
    code: 'od'
};

// The album's FAI triangle.
const faiTriangle = {
    name: 'FAI triangle',
    multiplier: 1,
    bound: scoring.boundTriangle,
    score: scoring.scoreTriangle,
    minSide: 0.28,
    closingDistance: scoring.closingWithLimit,
    closingDistanceRelative: 0.2,
    rounding: identity,
    cardinality: 3,
    code: 'fai',
    minDistance: 9
};

// Out-and-return with one turn point: start and finish within 3 km of each other (the album's
// return circle), scored as twice the distance from the turn point to the middle of the
// closing line.
const outAndReturn = {
    name: 'Out-and-return',
    multiplier: 1,
    bound: scoring.boundOutAndReturn1,
    score: scoring.scoreOutAndReturn1,
    closingDistance: scoring.closingWithLimit,
    closingDistanceFixed: 3,
    closingDistanceFree: 3,
    rounding: identity,
    cardinality: 3,
    code: 'oar',
    minDistance: 4.5
};

// Flat triangle: three turn points, closing gap <= 20 % of the perimeter, score = perimeter -
// gap. The nearest the package comes to the album's flight via one turn point.
const flatTriangle = {
    name: 'Flat triangle',
    multiplier: 1,
    bound: scoring.boundTriangle,
    score: scoring.scoreTriangle,
    closingDistance: scoring.closingWithLimit,
    closingDistanceRelative: 0.2,
    rounding: identity,
    cardinality: 3,
    code: 'tri',
    minDistance: 3
};

// Vincenty's inverse formula on WGS 84 [m], iterated to 1e-12 as the album does (the
// package's own version stops at about 0.6 m).
function vincenty(p1, p2) {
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

function solve(flight, rule) {
    const start = process.hrtime.bigint();
    const it = solver(flight, [rule], { maxcycle: maxtime * 1000 });
    let best = it.next();
    while (!best.done && Number(process.hrtime.bigint() - start) / 1e6 < maxtime * 1000)
        best = it.next();
    const ms = Number(process.hrtime.bigint() - start) / 1e6;
    const s = best.value;
    const info = s.scoreInfo;
    let metres = 0;
    if (info && s.score > 0) {
        if (rule.code === 'od') {
            metres = vincenty(info.tp[0], info.tp[1]);
        } else if (rule.code === 'oar') {
            metres = 2 * vincenty(info.tp[0], info.tp[1]);
        } else {
            const [t1, t2, t3] = info.tp;
            metres = vincenty(t1, t2) + vincenty(t2, t3) + vincenty(t3, t1) -
                vincenty(info.cp.in, info.cp.out);
        }
    }
    const closing = info && info.cp ? [info.cp.in.r, info.cp.out.r] : [];
    // The package's own score [km], before our re-measurement on the ellipsoid.
    return { metres, score: info ? s.score : 0, ms, optimal: !!s.optimal, turnpoints: info && info.tp ? info.tp.map((p) => p.r) : [], closing };
}

// igc-xc-score's own XContest rules, all at once, with Vincenty distances: its time [ms], the
// best rule and its score [points].
function solveXContest(flight) {
    const start = process.hrtime.bigint();
    const it = solver(flight, scoringRules.XContest, { hp: true, maxcycle: maxtime * 1000 });
    let best = it.next();
    while (!best.done && Number(process.hrtime.bigint() - start) / 1e6 < maxtime * 1000)
        best = it.next();
    const ms = Number(process.hrtime.bigint() - start) / 1e6;
    return { ms, optimal: !!best.value.optimal, rule: best.value.opt ? best.value.opt.scoring.name : '', score: best.value.score };
}

function run(args) {
    try {
        return execFileSync(measure, args, { encoding: 'utf8', maxBuffer: 1 << 26 });
    } catch (e) {
        return e.stdout || '';
    }
}

function ours(file) {
    // The automatic measurement three times: the fastest counts, as a busy machine only slows.
    const lines = (run(['--all', file]) + run(['--type', 'auto', file, file, file]))
        .split('\n').filter((l) => l.trim()).map((l) => JSON.parse(l));
    const result = { points: 0, od: 0, fai: 0, return: 0, ppm: 0, ppmliv: 0, ms: 0, autoMs: 0, auto: '', autoKm: 0, error: undefined, type: {} };
    for (const l of lines) {
        if (l.measure === 'auto') {
            if (result.autoMs > 0 && l.ms >= result.autoMs) continue;
            result.autoMs = l.ms;
            result.auto = l.type;
            result.autoKm = l.distance_m / 1000;
            continue;
        }
        if (l.error) {
            result.error = l.error;
            continue;
        }
        result.points = l.points;
        result.ms += l.ms;
        result.type[l.measure] = l.type;
        if (l.measure === 'od' && l.type === 'od') result.od = l.distance_m;
        if (l.measure === 'fai' && l.type === 'fai') result.fai = l.distance_m;
        // The three-point measurers: the route as the check types it.
        if (['return', 'ppm', 'ppmliv'].includes(l.measure)) result[l.measure] = l.distance_m;
    }
    return result;
}

// igc-xc-score's distances of an earlier run (its JSON lines, --distances): they do not change
// from run to run, and finding them takes most of the script's time.
const knownDistances = new Map();
if (distancesFile)
    for (const line of fs.readFileSync(distancesFile, 'utf8').split('\n'))
        if (line.startsWith('{')) {
            const r = JSON.parse(line);
            if (r.xcscore) knownDistances.set(r.file, r.xcscore);
        }

function xcscore(file) {
    const none = () => ({ metres: 0, ms: 0, optimal: false });
    const x = { file, points: 0, xcontest: none(), od: none(), fai: none(), oar: none(), tri: none(), error: undefined };
    try {
        const flight = IGCParser.parse(fs.readFileSync(file, 'utf8'), { lenient: true });
        x.xcontest = solveXContest(flight);
        const known = knownDistances.get(path.basename(file));
        for (const [key, rule] of [['od', openDistance], ['fai', faiTriangle], ['oar', outAndReturn], ['tri', flatTriangle]])
            x[key] = known && known[key] ? known[key] : solve(flight, rule);
        x.points = flight.filtered ? flight.filtered.length : flight.fixes.length;
    } catch (e) {
        x.error = String(e.message || e);
    }
    return x;
}

if (xcscoreOnly) {
    for (const file of files)
        console.log(JSON.stringify(xcscore(file)));
    process.exit(0);
}

const km = (m) => (m / 1000).toFixed(2);
const ratio = (a, b) => (b > 0 ? (a / b).toFixed(4) : a > 0 ? 'inf' : '-');
const flag = (r) => (r.optimal ? '' : ' (not proven)');
const rows = [];
for (const file of files) {
    const o = ours(file);
    const x = xcscore(file);
    rows.push({ file: path.basename(file), odyssa: o, xcscore: x });
}

console.log('| flight | points | album auto [ms] | igc-xc-score XContest [ms] | ratio | album route | igc-xc-score best |');
console.log('|---|---|---|---|---|---|---|');
const ratios = [];
for (const { file, odyssa: o, xcscore: x } of rows) {
    const r = o.autoMs > 0 && !x.error ? x.xcontest.ms / o.autoMs : NaN;
    if (Number.isFinite(r)) ratios.push(r);
    console.log(`| ${file} | ${o.error ? 'error: ' + o.error : o.points} | ${o.autoMs.toFixed(1)} | ` +
        `${x.error ? 'error: ' + x.error : x.xcontest.ms.toFixed(0) + flag(x.xcontest)} | ` +
        `${Number.isFinite(r) ? r.toFixed(2) : '-'} | ${o.auto} ${o.autoKm.toFixed(2)} km | ` +
        `${x.error ? '-' : x.xcontest.rule + ' ' + (x.xcontest.score || 0).toFixed(2)} |`);
}
ratios.sort((a, b) => a - b);
if (ratios.length) {
    const mid = ratios.length >> 1;
    const median = ratios.length % 2 ? ratios[mid] : (ratios[mid - 1] + ratios[mid]) / 2;
    console.log(`\nratio igc-xc-score / album over ${ratios.length} flights: min ${ratios[0].toFixed(2)}, ` +
        `median ${median.toFixed(2)}, max ${ratios[ratios.length - 1].toFixed(2)}\n`);
}

console.log('| flight | points (odyssa / xc-score) | OD odyssa [km] | OD xc-score [km] | OD ratio | FAI odyssa [km] | FAI xc-score [km] | FAI ratio | return odyssa [km] | OAR xc-score [km] | PPM / PPM Liv. odyssa [km] | flat triangle xc-score [km] | odyssa auto | odyssa every type [ms] | odyssa auto [ms] | xc-score 4 rules [ms] | xc-score / odyssa auto |');
console.log('|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|');
for (const { file: name, odyssa: o, xcscore: x } of rows) {
    const xms = x.od.ms + x.fai.ms + x.oar.ms + x.tri.ms;
    if (o.error && x.error) {
        console.log(`| ${name} | odyssa: ${o.error}; xc-score: ${x.error} |${' |'.repeat(15)}`);
    } else {
        const typed = (measure, metres) => `${km(metres)}${o.type[measure] && o.type[measure] !== measure ? ' (' + o.type[measure] + ')' : ''}`;
        console.log(`| ${name} | ${o.error ? 'error: ' + o.error : o.points} / ${x.error ? 'error' : x.points} | ` +
            `${km(o.od)} | ${km(x.od.metres)}${flag(x.od)} | ${ratio(o.od, x.od.metres)} | ` +
            `${typed('fai', o.fai)} | ${km(x.fai.metres)}${flag(x.fai)} | ${ratio(o.fai, x.fai.metres)} | ` +
            `${typed('return', o.return)} | ${km(x.oar.metres)}${flag(x.oar)} | ` +
            `${typed('ppm', o.ppm)} / ${typed('ppmliv', o.ppmliv)} | ${km(x.tri.metres)}${flag(x.tri)} | ` +
            `${o.auto} ${o.autoKm.toFixed(2)} | ` +
            `${o.ms.toFixed(1)} | ${o.autoMs.toFixed(1)} | ${xms.toFixed(0)} | ${o.autoMs > 0 ? (xms / o.autoMs).toFixed(1) : '-'} |`);
    }
}
for (const r of rows)
    console.log(JSON.stringify(r));
