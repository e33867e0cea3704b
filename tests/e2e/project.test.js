// Projects and scores through the real bridge: the worked example saved and loaded in
// both forms, its scores, a broken matrix, and the round-trip time of the scoring
// commands as the page sees it.

import test from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtemp, readFile, rm, stat, truncate, writeFile, mkdir } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';

import { BOOTED, OUTPUT, withApp } from './app.js';

async function ok(session, command, args) {
  const reply = await session.invoke(command, args);
  assert.equal(reply.ok, true, `${command}: ${reply.error}`);
  return reply.value;
}

function near(actual, expected, digits = 3) {
  assert.ok(Math.abs(actual - expected) < 10 ** -digits, `${actual} is not about ${expected}`);
}

test('the worked example saves as .ach and .achz and loads back equal', async () => {
  const dir = await mkdtemp(path.join(tmpdir(), 'veradin-e2e-project-'));
  await withApp([], async (session) => {
    await session.executeAsync(BOOTED);
    const example = await ok(session, 'example_project');
    assert.equal(example.matrices[0].name, 'Border build-up');

    const plain = path.join(dir, 'example.ach');
    const packed = path.join(dir, 'example.achz');
    assert.equal(await ok(session, 'save_project', { path: plain, project: example, emitMarker: true }), null);
    assert.equal(await ok(session, 'save_project', { path: packed, project: example, emitMarker: true }), null);
    assert.equal((await stat(plain)).size, 4390);
    const packedBytes = await readFile(packed);
    assert.deepEqual([...packedBytes.subarray(0, 10)], [0x1f, 0x8b, 8, 0, 0, 0, 0, 0, 0, 0xff]);

    for (const file of [plain, packed]) {
      assert.deepEqual(await ok(session, 'load_project', { path: file }), { path: file, project: example });
    }
    assert.deepEqual(await session.invoke('save_project', { path: path.join(dir, 'x.txt'), project: example, emitMarker: true }), {
      ok: false,
      error: `${path.join(dir, 'x.txt')}: an ACH project must be saved as .ach or .achz`,
    });
  });
});

test('a pipe, a device and an oversized file are refused at once and the window keeps answering', async () => {
  const dir = await mkdtemp(path.join(tmpdir(), 'veradin-e2e-special-'));
  const pipe = path.join(dir, 'pipe.ach');
  execFileSync('mkfifo', [pipe]);
  const huge = path.join(dir, 'huge.achz');
  await writeFile(huge, '');
  await truncate(huge, 256 * 1024 * 1024 + 1);
  await withApp([], async (session) => {
    await session.executeAsync(BOOTED);
    for (const [file, message] of [
      [pipe, `${pipe}: not a regular file`],
      ['/dev/zero', '/dev/zero: not a regular file'],
      [huge, `${huge}: the file is larger than 256 MiB`],
    ]) {
      assert.deepEqual(await session.invoke('load_project', { path: file }), { ok: false, error: `i/o error: ${message}` });
    }
    assert.equal((await ok(session, 'new_project')).title, 'Untitled');
  });
  await rm(dir, { recursive: true });
});

const KEYS_IN_PAGE = `const [matrix, done] = arguments;
  import('./bridge.js').then(async (bridge) => {
    const scores = await bridge.invoke('score_matrix', { matrix });
    const carrying = await bridge.invoke('carrying_rows', { matrix, thresholdDb: 3 });
    done({ scores: Object.keys(scores), carrying: Object.keys(carrying), row: Object.keys(carrying.all[0]) });
  }, (error) => done({ failed: String(error) }));`;

test('the worked example scores and decisive rows arrive as the page reads them', async () => {
  await withApp([], async (session) => {
    await session.executeAsync(BOOTED);
    const matrix = (await ok(session, 'example_project')).matrices[0];

    // WebDriver does not keep key order, so the page reports the order it received.
    assert.deepEqual(await session.executeAsync(KEYS_IN_PAGE, [matrix]), {
      scores: ['absolute', 'relative', 'legacy', 'legacyWeighted', 'diagnosticity', 'order', 'disagreement'],
      carrying: ['thresholdDb', 'all', 'rows', 'smallestMargin'],
      row: ['row', 'leader', 'margin', 'flips'],
    });
    const scores = await ok(session, 'score_matrix', { matrix });
    [-23.014, 0, -5.427].forEach((value, i) => near(scores.relative[i], value));
    assert.deepEqual(scores.order, [1, 2, 0]);
    assert.deepEqual(scores.legacy, [-2, 0, -1]);
    assert.equal(scores.diagnosticity.length, 5);

    const carrying = await ok(session, 'carrying_rows', { matrix, thresholdDb: 3 });
    assert.equal(carrying.thresholdDb, 3);
    assert.equal(carrying.all.length, 5);
    assert.deepEqual(
      carrying.rows.map(({ row, leader, flips }) => ({ row, leader, flips })),
      [
        { row: 3, leader: 0, flips: true },
        { row: 4, leader: 1, flips: false },
      ],
    );
    near(carrying.rows[0].margin, 0.507);
    near(carrying.rows[1].margin, 2.053);
    assert.equal(carrying.smallestMargin[0], 3);
    near(carrying.smallestMargin[1], 0.507);
  });
});

test('a matrix with a short row is refused by both scoring commands', async () => {
  await withApp([], async (session) => {
    await session.executeAsync(BOOTED);
    const matrix = (await ok(session, 'example_project')).matrices[0];
    matrix.evidence[2].values.pop();
    const message =
      'matrix "Border build-up", evidence "Leader publicly denies intent": expected 3 value(s), found 2';
    assert.deepEqual(await session.invoke('score_matrix', { matrix }), { ok: false, error: message });
    assert.deepEqual(await session.invoke('carrying_rows', { matrix, thresholdDb: 3 }), { ok: false, error: message });
    assert.deepEqual(await session.invoke('carrying_rows', { matrix }), {
      ok: false,
      error: 'command carrying_rows missing required key thresholdDb',
    });
  });
});

// Builds a rated matrix in the page and times the scoring commands from the page's side:
// JSON encoding, the bridge, decoding, scoring and the reply. Reported, never asserted.
const TIME_SCORING = `const [rows, columns, repeats, done] = arguments;
  const ratings = ['veryUnexpected', 'unexpected', 'noBearing', 'expected', 'veryExpected', null];
  const grades = ['low', 'medium', 'high'];
  const matrix = {
    attributes: [], name: 'Bench', sort: '', colorScheme: '', customColors: null, columns: [],
    hypotheses: Array.from({ length: columns }, (_, h) => ({ attributes: [], name: 'H' + h, extra: [] })),
    evidence: Array.from({ length: rows }, (_, e) => ({
      attributes: [], number: String(e + 1), code: '', name: 'E' + e, date: '', time: '', link: '',
      notes: 'n'.repeat(200), type: 'OBSERVATION', credibility: grades[e % 3], relevance: grades[(e * 7) % 3],
      flag: 'none', values: Array.from({ length: columns }, (_, h) => ratings[(e * 31 + h * 17) % 6]), extra: [],
    })),
    ratingsQuestion: 'expectedness', veradinAttributes: [], veradinExtra: [], extra: [],
  };
  import('./bridge.js').then(async (bridge) => {
    const timeOf = async (command, args) => {
      const samples = [];
      for (let i = 0; i < repeats; i++) {
        const start = performance.now();
        await bridge.invoke(command, args);
        samples.push(performance.now() - start);
      }
      samples.sort((a, b) => a - b);
      return { median: samples[Math.floor(samples.length / 2)], min: samples[0] };
    };
    done({
      score_matrix: await timeOf('score_matrix', { matrix }),
      carrying_rows: await timeOf('carrying_rows', { matrix, thresholdDb: 3 }),
    });
  }, (error) => done({ failed: String(error) }));`;

test('scoring round trips measured in the page', async (t) => {
  await withApp([], async (session) => {
    await session.executeAsync(BOOTED);
    const figures = {};
    for (const [rows, columns, repeats] of [
      [200, 10, 41],
      [2000, 40, 11],
    ]) {
      const timing = await session.executeAsync(TIME_SCORING, [rows, columns, repeats]);
      assert.equal(timing.failed, undefined, timing.failed);
      figures[`${rows}x${columns}`] = timing;
      for (const [command, { median, min }] of Object.entries(timing)) {
        t.diagnostic(`${command} ${rows}x${columns}: median ${median.toFixed(2)} ms, best ${min.toFixed(2)} ms`);
      }
    }
    await mkdir(OUTPUT, { recursive: true });
    await writeFile(path.join(OUTPUT, 'scoring-round-trip.json'), JSON.stringify(figures, null, 2));
  });
});
