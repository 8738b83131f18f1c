// The device tool's OLC search (navdrop-optimise) against igc-xc-score's proven optimum on every
// flight: free distance (start, three turn points, finish) and FAI triangle, both with the
// package's XContest rules and Vincenty distances (navdrop-xcscore.mjs), as a share of the
// optimum (the FAI triangle's re-measured on the ellipsoid, as faiRemeasured says), and the time
// of navdrop-optimise.
//
//   node navdrop-compare.mjs [--optimise PATH] [--cache FILE] [--maxtime S] [FILE.igc ...]
//
// --optimise: the navdrop-optimise binary (default ../../build/release/tools/navdrop-optimise);
// --cache: igc-xc-score's results are kept in FILE and taken from it on the next run (its
// searches take minutes); --maxtime: seconds per rule (default 60). Without files it takes every
// flight of ../../../shared/data/flights. Prints a Markdown table and the least shares of the
// flights where igc-xc-score proved its optimum.

import { execFileSync } from 'child_process';
import * as fs from 'fs';
import * as path from 'path';
import { fileURLToPath } from 'url';
import IGCParser from 'igc-parser';
import { vincenty } from './vincenty.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const args = process.argv.slice(2);
let optimise = path.join(here, '../../build/release/tools/navdrop-optimise');
let cacheFile = '';
let maxtime = 60;
let files = [];
for (let i = 0; i < args.length; i++) {
    if (args[i] === '--optimise') optimise = args[++i];
    else if (args[i] === '--cache') cacheFile = args[++i];
    else if (args[i] === '--maxtime') maxtime = +args[++i];
    else files.push(args[i]);
}
if (files.length === 0) {
    const dir = path.join(here, '../../../shared/data/flights');
    files = fs.readdirSync(dir).filter((f) => /\.igc$/i.test(f)).sort().map((f) => path.join(dir, f));
}
const cache = cacheFile && fs.existsSync(cacheFile) ? JSON.parse(fs.readFileSync(cacheFile, 'utf8')) : {};

function json(command, commandArgs) {
    try {
        return JSON.parse(execFileSync(command, commandArgs, { encoding: 'utf8', maxBuffer: 1 << 26 }));
    } catch (e) {
        try {
            return JSON.parse(e.stdout);
        } catch {
            return { error: String(e.message || e).slice(0, 200) };
        }
    }
}

// igc-xc-score's FAI triangle re-measured on the ellipsoid, or null: the legs between its
// corners, the least leg share, and its best closing, the least distance between a fix at or
// before the first corner and one at or after the third (equirectangular distances within 1 %
// pick the pairs that are measured). Its corners index the fixes it keeps: valid ones, without
// repeated times. The package rounds every leg and its result to 10 m and checks its rules with
// its own distances, so on small triangles its optimum can lie off by a few percent, or break the
// 28 % rule or the closing rule (at most a fifth of the perimeter) on the ellipsoid: it is then no
// bound for a search that keeps them there.
function faiRemeasured(file, turnpoints) {
    if (!turnpoints || turnpoints.length !== 3) return null;
    const flight = IGCParser.parse(fs.readFileSync(file, 'utf8'), { lenient: true });
    const kept = flight.fixes.filter((x) => x.valid)
        .filter((x, i, a) => i === 0 || a[i - 1].timestamp !== x.timestamp);
    const at = (r) => ({ x: kept[r].longitude, y: kept[r].latitude });
    const p = turnpoints.map(at);
    const legs = [vincenty(p[0], p[1]), vincenty(p[1], p[2]), vincenty(p[2], p[0])];
    const perimeter = legs[0] + legs[1] + legs[2];
    if (!(perimeter > 0)) return null;
    const rad = Math.PI / 180, R = 6371000;
    const kx = R * rad * Math.cos(p[0].y * rad), ky = R * rad;
    const flat = (a, b) => Math.hypot((a.x - b.x) * kx, (a.y - b.y) * ky);
    let closing = Infinity;
    for (let s = 0; s <= turnpoints[0]; s++) {
        const a = at(s);
        for (let f = turnpoints[2]; f < kept.length; f++) {
            const b = at(f);
            if (flat(a, b) > 1.01 * closing + 1) continue;
            closing = Math.min(closing, vincenty(a, b));
        }
    }
    return { least: Math.min(...legs) / perimeter, closing, km: (perimeter - closing) / 1000,
             closes: closing <= 0.2 * perimeter };
}

console.log('| flight | fixes | navdrop [ms] | free distance navdrop [km] | igc-xc-score [km] | share | FAI triangle navdrop [km] | igc-xc-score [km] | share |');
console.log('|---|---|---|---|---|---|---|---|---|');
const worst = { free: Infinity, fai: Infinity, faiKept: Infinity };
const breaking = [];
for (const file of files) {
    const name = path.basename(file);
    // The fastest of three runs: a busy machine only slows.
    let ours = null;
    for (let run = 0; run < 3; run++) {
        const o = json(optimise, [file]);
        if (!ours || (o.ms !== undefined && o.ms < ours.ms)) ours = o;
    }
    if (!cache[name]) cache[name] = json('node', [path.join(here, 'navdrop-xcscore.mjs'), file, String(maxtime)]);
    const x = cache[name];
    if (ours.error || x.error) {
        console.log(`| ${name} | ${ours.error || ''} ${x.error || ''} |${' |'.repeat(7)}`);
        continue;
    }
    const cells = [];
    for (const [key, ourKey] of [['free', 'free_distance'], ['fai', 'fai_triangle']]) {
        const km = ours.olc[ourKey].distance_m / 1000;
        const best = x[ourKey];
        const share = best.km > 0 ? km / best.km : km > 0 ? Infinity : 1;
        let note = best.optimal ? '' : ' (not proven)';
        let shown = share;
        if (best.optimal && best.km > 0) {
            worst[key] = Math.min(worst[key], share);
            const m = key === 'fai' ? faiRemeasured(file, best.turnpoints) : null;
            if (m) {
                shown = km / m.km;
                note = `, ${m.km.toFixed(3)} on the ellipsoid`;
                if (m.least < 0.28 || !m.closes) {
                    note += m.least < 0.28 ? `, least leg ${(100 * m.least).toFixed(3)} %` : ', closing above a fifth';
                    breaking.push(name);
                } else {
                    worst.faiKept = Math.min(worst.faiKept, shown);
                }
            }
        }
        cells.push(`${km.toFixed(3)} | ${best.km.toFixed(3)}${note} | ${best.km > 0 ? (100 * shown).toFixed(2) + ' %' : '-'}`);
    }
    console.log(`| ${name} | ${ours.points} | ${ours.ms.toFixed(1)} | ${cells.join(' | ')} |`);
}
console.log(`\nleast share of a proven optimum: free distance ${(100 * worst.free).toFixed(2)} %, FAI triangle ${(100 * worst.fai).toFixed(2)} %`);
console.log(`FAI triangle against igc-xc-score's optimum re-measured on the ellipsoid, where it keeps the 28 % and the closing rule there: ${(100 * worst.faiKept).toFixed(2)} %` +
            ` (breaks them: ${breaking.length ? breaking.join(', ') : 'none'})`);
if (cacheFile) fs.writeFileSync(cacheFile, JSON.stringify(cache));
