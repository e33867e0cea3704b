// Start-up time and idle memory of the application, with the worked example open, next to
// floors: a bare WebKitGTK window loading an empty page, and the same window whose page runs
// one script that calls the host once (the least any page with script costs). All start in
// the same environment; the floors then paint with WebKit's default renderer, which the
// application replaces where GL is software only, so both are also measured with the
// shared-memory renderer the application picks here. Not a test (nothing is asserted); run
// by tests/e2e/measure.
//
// Time: from spawning the process to its ready line ("ACH: frontend ready" for the
// application, "floor ready" for the floors). Memory: 3 s after that line, the resident set
// of the UI process, and the proportional set (PSS) summed over the UI process and the
// WebKit helper processes it started.

import { execFileSync, spawn } from 'node:child_process';
import { mkdtempSync } from 'node:fs';
import { readFile, readdir, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { waitUntilNoApp } from './app.js';

const RUNS = Number(process.env.RUNS ?? 5);

// The worked example as a file, written by the command-line tool.
const dir = mkdtempSync(path.join(tmpdir(), 'veradin-measure-'));
const example = path.join(dir, 'worked-example.ach');
const cli = (command, args) =>
  execFileSync(process.env.VERADIN_CLI, ['call', command, '-'], { input: JSON.stringify(args) });
cli('save_project', {
  path: example,
  project: JSON.parse(cli('example_project', {})),
  emitMarker: true,
});

const programs = [
  {
    name: 'veradin',
    binary: process.env.VERADIN_APP,
    args: [example],
    ready: 'ACH: frontend ready',
  },
  { name: 'floor', binary: process.env.VERADIN_FLOOR, ready: 'floor ready' },
  { name: 'floor+js', binary: process.env.VERADIN_FLOOR, args: ['--script'], ready: 'floor ready' },
  {
    name: 'floor-shm',
    binary: process.env.VERADIN_FLOOR,
    env: { WEBKIT_DISABLE_DMABUF_RENDERER: '1' },
    ready: 'floor ready',
  },
  {
    name: 'floor+js-shm',
    binary: process.env.VERADIN_FLOOR,
    args: ['--script'],
    env: { WEBKIT_DISABLE_DMABUF_RENDERER: '1' },
    ready: 'floor ready',
  },
];

async function statusField(pid, field) {
  const text = await readFile(`/proc/${pid}/status`, 'utf8');
  return Number(new RegExp(`^${field}:\\s+(\\d+)`, 'm').exec(text)[1]);
}

async function pss(pid) {
  const text = await readFile(`/proc/${pid}/smaps_rollup`, 'utf8');
  return Number(/^Pss:\s+(\d+)/m.exec(text)[1]);
}

async function descendants(root) {
  const parents = new Map();
  for (const entry of await readdir('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = await readFile(`/proc/${entry}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      parents.set(Number(entry), ppid);
    } catch {
      // gone meanwhile
    }
  }
  const tree = [root];
  for (let i = 0; i < tree.length; ++i) {
    for (const [pid, ppid] of parents) if (ppid === tree[i]) tree.push(pid);
  }
  return tree;
}

async function measure(program) {
  const started = performance.now();
  const child = spawn(program.binary, program.args ?? [], {
    stdio: ['ignore', 'ignore', 'pipe'],
    env: { ...process.env, ...program.env },
  });
  let stderr = '';
  const readyAt = await new Promise((resolve, reject) => {
    child.stderr.on('data', (chunk) => {
      stderr += chunk;
      if (stderr.includes(program.ready)) resolve(performance.now());
    });
    child.once('exit', () => reject(new Error(`${program.name} ended early: ${stderr}`)));
  });
  await sleep(3000);
  const tree = await descendants(child.pid);
  const uiRss = await statusField(child.pid, 'VmRSS');
  let treePss = 0;
  for (const pid of tree) treePss += await pss(pid).catch(() => 0);
  const exited = new Promise((resolve) => child.once('exit', resolve));
  child.kill('SIGTERM');
  await exited;
  return { ms: readyAt - started, uiRssKb: uiRss, treePssKb: treePss, processes: tree.length };
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const results = Object.fromEntries(programs.map((p) => [p.name, []]));
for (let run = 0; run < RUNS; ++run) {
  for (const program of programs) {
    await waitUntilNoApp();
    results[program.name].push(await measure(program));
  }
}
for (const program of programs) {
  const rows = results[program.name];
  console.log(
    `${program.name.padEnd(12)} ready ${median(rows.map((r) => r.ms)).toFixed(0)} ms, ` +
      `UI process RSS ${(median(rows.map((r) => r.uiRssKb)) / 1024).toFixed(1)} MiB, ` +
      `PSS of ${rows[0].processes} processes ${(median(rows.map((r) => r.treePssKb)) / 1024).toFixed(1)} MiB ` +
      `(median of ${rows.length}; ready ms: ${rows.map((r) => r.ms.toFixed(0)).join(' ')})`,
  );
}
// Runs alternate, so each application run has floor runs next to it under the same load;
// the median of those pairwise ratios drifts less than the ratio of the two medians.
for (const floor of programs.filter((p) => p.name !== 'veradin')) {
  const ratios = (key) => results.veradin.map((row, i) => row[key] / results[floor.name][i][key]);
  const ready = ratios('ms');
  console.log(
    `veradin / ${floor.name}: ready ${median(ready).toFixed(2)}x, UI process RSS ${median(ratios('uiRssKb')).toFixed(2)}x, ` +
      `PSS ${median(ratios('treePssKb')).toFixed(2)}x (medians of ${ready.length} pairs; ready: ` +
      `${ready.map((r) => r.toFixed(2)).join(' ')})`,
  );
}
await rm(dir, { recursive: true, force: true });
