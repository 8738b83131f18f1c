// Scores one IGC file with the igc-xc-score package for the device tool's benchmark
// (bench/OptimiseBench.cpp starts it beside its own search on the same file):
//
//   node navdrop-xcscore.mjs FILE.igc [MAXSECONDS]
//
// Prints one JSON line: the free distance (start, three turn points, finish) and the FAI
// triangle (every side >= 28 % of the perimeter, closing <= 20 % of it, distance = perimeter -
// closing) of the package's XContest rules, with Vincenty distances (hp) and without the rules'
// multipliers; "ms" is the time of the two solver runs alone, the IGC parse excluded.

import * as fs from 'fs';
import IGCParser from 'igc-parser';
import { solver, scoringRules } from 'igc-xc-score';

const file = process.argv[2];
const maxSeconds = Number(process.argv[3] || 600);
const rule = (code) => scoringRules.XContest.find((r) => r.code === code && r.name.indexOf('Closed') < 0);

function solve(flight, code) {
    const start = process.hrtime.bigint();
    const it = solver(flight, [rule(code)], { hp: true, maxcycle: maxSeconds * 1000 });
    let best = it.next();
    while (!best.done && Number(process.hrtime.bigint() - start) / 1e6 < maxSeconds * 1000)
        best = it.next();
    const ms = Number(process.hrtime.bigint() - start) / 1e6;
    const s = best.value;
    const info = s.scoreInfo || {};
    const km = s.score > 0 ? info.distance - (info.penalty || 0) : 0;
    return {
        km,
        ms,
        optimal: !!s.optimal,
        turnpoints: info.tp ? info.tp.map((p) => p.r) : [],
        closing_km: info.cp ? info.cp.d : 0,
    };
}

try {
    const flight = IGCParser.parse(fs.readFileSync(file, 'utf8'), { lenient: true });
    const free = solve(flight, 'od');
    const fai = solve(flight, 'fai');
    console.log(JSON.stringify({ file, fixes: flight.fixes.length, ms: free.ms + fai.ms,
                                 free_distance: free, fai_triangle: fai }));
} catch (e) {
    console.log(JSON.stringify({ file, error: String(e.message || e) }));
    process.exit(1);
}
