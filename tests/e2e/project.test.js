// Projects and scores through the real bridge: the worked example saved and loaded in
// both forms, its scores and a broken matrix. (The scoring round trip is measured by
// tests/e2e/measure-scoring.)

import test from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtemp, readFile, rm, stat, truncate, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';

import { BOOTED, withApp } from './app.js';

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
    assert.equal(
      await ok(session, 'save_project', { path: plain, project: example, emitMarker: true }),
      null,
    );
    assert.equal(
      await ok(session, 'save_project', { path: packed, project: example, emitMarker: true }),
      null,
    );
    assert.equal((await stat(plain)).size, 4390);
    const packedBytes = await readFile(packed);
    assert.deepEqual([...packedBytes.subarray(0, 10)], [0x1f, 0x8b, 8, 0, 0, 0, 0, 0, 0, 0xff]);

    for (const file of [plain, packed]) {
      assert.deepEqual(await ok(session, 'load_project', { path: file }), {
        path: file,
        project: example,
      });
    }
    assert.deepEqual(
      await session.invoke('save_project', {
        path: path.join(dir, 'x.txt'),
        project: example,
        emitMarker: true,
      }),
      {
        ok: false,
        error: `${path.join(dir, 'x.txt')}: an ACH project must be saved as .ach or .achz`,
      },
    );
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
      assert.deepEqual(await session.invoke('load_project', { path: file }), {
        ok: false,
        error: `i/o error: ${message}`,
      });
    }
    assert.equal((await ok(session, 'new_project')).title, 'Untitled');
  });
  await rm(dir, { recursive: true });
});

const KEYS_IN_PAGE = `const [matrix, done] = arguments;
  import('./control/bridge.js').then(async (bridge) => {
    const scores = await bridge.invoke('score_matrix', { matrix });
    const decisive = await bridge.invoke('carrying_rows', { matrix, thresholdDb: 3 });
    done({ scores: Object.keys(scores), decisive: Object.keys(decisive), row: Object.keys(decisive.all[0]) });
  }, (error) => done({ failed: String(error) }));`;

test('the worked example scores and decisive rows arrive as the page reads them', async () => {
  await withApp([], async (session) => {
    await session.executeAsync(BOOTED);
    const matrix = (await ok(session, 'example_project')).matrices[0];

    // WebDriver does not keep key order, so the page reports the order it received.
    assert.deepEqual(await session.executeAsync(KEYS_IN_PAGE, [matrix]), {
      scores: [
        'absolute',
        'relative',
        'legacy',
        'legacyWeighted',
        'diagnosticity',
        'order',
        'disagreement',
      ],
      decisive: ['thresholdDb', 'all', 'rows', 'smallestMargin'],
      row: ['row', 'leader', 'margin', 'flips'],
    });
    const scores = await ok(session, 'score_matrix', { matrix });
    [-23.014, 0, -5.427].forEach((value, i) => near(scores.relative[i], value));
    assert.deepEqual(scores.order, [1, 2, 0]);
    assert.deepEqual(scores.legacy, [-2, 0, -1]);
    assert.equal(scores.diagnosticity.length, 5);

    const decisive = await ok(session, 'carrying_rows', { matrix, thresholdDb: 3 });
    assert.equal(decisive.thresholdDb, 3);
    assert.equal(decisive.all.length, 5);
    assert.deepEqual(
      decisive.rows.map(({ row, leader, flips }) => ({ row, leader, flips })),
      [
        { row: 3, leader: 0, flips: true },
        { row: 4, leader: 1, flips: false },
      ],
    );
    near(decisive.rows[0].margin, 0.507);
    near(decisive.rows[1].margin, 2.053);
    assert.equal(decisive.smallestMargin[0], 3);
    near(decisive.smallestMargin[1], 0.507);
  });
});

test('a matrix with a short row is refused by both scoring commands', async () => {
  await withApp([], async (session) => {
    await session.executeAsync(BOOTED);
    const matrix = (await ok(session, 'example_project')).matrices[0];
    matrix.evidence[2].values.pop();
    const message =
      'matrix "Border build-up", evidence "Leader publicly denies intent": expected 3 value(s), found 2';
    assert.deepEqual(await session.invoke('score_matrix', { matrix }), {
      ok: false,
      error: message,
    });
    assert.deepEqual(await session.invoke('carrying_rows', { matrix, thresholdDb: 3 }), {
      ok: false,
      error: message,
    });
    assert.deepEqual(await session.invoke('carrying_rows', { matrix }), {
      ok: false,
      error: 'command carrying_rows missing required key thresholdDb',
    });
  });
});
