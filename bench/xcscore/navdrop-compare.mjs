// The device tool's OLC search (navdrop-optimise) against igc-xc-score's proven optimum on every
// flight: free distance (start, three turn points, finish) and FAI triangle, both with the
// package's XContest rules and Vincenty distances (navdrop-xcscore.mjs), as a share of the
// optimum, and the time of navdrop-optimise.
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

console.log('| flight | fixes | navdrop [ms] | free distance navdrop [km] | igc-xc-score [km] | share | FAI triangle navdrop [km] | igc-xc-score [km] | share |');
console.log('|---|---|---|---|---|---|---|---|---|');
const worst = { free: Infinity, fai: Infinity };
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
        if (best.optimal && best.km > 0) worst[key] = Math.min(worst[key], share);
        cells.push(`${km.toFixed(3)} | ${best.km.toFixed(3)}${best.optimal ? '' : ' (not proven)'} | ${best.km > 0 ? (100 * share).toFixed(2) + ' %' : '-'}`);
    }
    console.log(`| ${name} | ${ours.points} | ${ours.ms.toFixed(1)} | ${cells.join(' | ')} |`);
}
console.log(`\nleast share of a proven optimum: free distance ${(100 * worst.free).toFixed(2)} %, FAI triangle ${(100 * worst.fai).toFixed(2)} %`);
if (cacheFile) fs.writeFileSync(cacheFile, JSON.stringify(cache));
