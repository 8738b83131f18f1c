// The pinned routes of the album's measurement: every route type and the automatic measurement
// of every flight, as tests/fixtures/measure/routes.tsv records them (type, track indices of the
// route points, distance [m]). The test album_measure_tests checks the flights committed with the
// fixtures; this script checks the whole set with the release build, in seconds.
//
//   node pins.mjs [--measure PATH] [--write] [FILE.igc ...]
//
// Without files it takes every flight of ../../../shared/data/flights. --write records the
// table anew from the current build instead of comparing; exit status 1 when a route differs.

import { execFileSync } from 'child_process';
import * as fs from 'fs';
import * as path from 'path';
import { fileURLToPath } from 'url';

const here = path.dirname(fileURLToPath(import.meta.url));
const table = path.join(here, '../../tests/fixtures/measure/routes.tsv');
const args = process.argv.slice(2);
let measure = path.join(here, '../../build/release/tools/odyssa-measure');
let write = false;
let files = [];
for (let i = 0; i < args.length; i++) {
    if (args[i] === '--measure') measure = args[++i];
    else if (args[i] === '--write') write = true;
    else files.push(args[i]);
}
if (files.length === 0) {
    const dir = path.join(here, '../../../shared/data/flights');
    files = fs.readdirSync(dir).filter((f) => /\.igc$/i.test(f)).sort().map((f) => path.join(dir, f));
}

function run(extra, file) {
    try {
        return execFileSync(measure, [...extra, file], { encoding: 'utf8', maxBuffer: 1 << 26 });
    } catch (e) {
        return e.stdout || '';
    }
}

const lines = [];
for (const file of files) {
    const name = path.basename(file);
    const out = run(['--all'], file) + run(['--type', 'auto'], file);
    for (const text of out.split('\n').filter((l) => l.trim())) {
        const l = JSON.parse(text);
        if (l.error) {
            lines.push([name, 'error', l.error.replace(/\s+/g, ' '), '0', '-'].join('\t'));
            continue;
        }
        const points = l.route.length ? l.route.map((p) => p.idx).join(',') : '-';
        lines.push([name, l.measure, l.type, l.distance_m.toFixed(1), points].join('\t'));
    }
}

if (write) {
    const head = '# flight\tmeasure\ttype\tdistance [m]\troute point indices\n' +
        '# Recorded by bench/xcscore/pins.mjs --write from every flight of ../shared/data/flights.\n';
    fs.writeFileSync(table, head + lines.join('\n') + '\n');
    console.log(`${lines.length} routes written to ${table}`);
    process.exit(0);
}

const pinned = new Map();
for (const l of fs.readFileSync(table, 'utf8').split('\n')) {
    if (!l.trim() || l.startsWith('#')) continue;
    const f = l.split('\t');
    pinned.set(f[0] + '\t' + f[1], f);
}
let differ = 0;
for (const l of lines) {
    const f = l.split('\t');
    const p = pinned.get(f[0] + '\t' + f[1]);
    const same = p && p[2] === f[2] && p[4] === f[4] && Math.abs(+p[3] - +f[3]) <= 0.5;
    if (!same) {
        differ++;
        console.log(`differs: ${l}\n  pinned: ${p ? p.join('\t') : 'none'}`);
    }
}
console.log(`${lines.length - differ} of ${lines.length} routes as pinned`);
process.exit(differ ? 1 : 0);
