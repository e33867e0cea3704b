import assert from 'node:assert/strict';
import { test } from 'node:test';

import { WHOLE_CELLS, handOverDraft } from '../../control/draft-handover.js';
import { evidenceRecord, matrixRecord, projectRecord } from '../fixtures.js';

const RATINGS = ['veryUnexpected', 'unexpected', 'noBearing', 'expected', 'veryExpected', null];

/** A project of `rows` x `columns` whose texts hold what JSON must escape. */
function bigProject(rows, columns) {
  const evidence = Array.from({ length: rows }, (_, e) =>
    evidenceRecord(String(e + 1), {
      name: `Row "${e}" \\ \u0000 "evidence":[]`,
      values: Array.from({ length: columns }, (_, h) => RATINGS[(e + h) % 6]),
    }),
  );
  const hypotheses = Array.from({ length: columns }, (_, h) => `H${h}`);
  return projectRecord(
    [matrixRecord('"matrices":[]', hypotheses, evidence), matrixRecord('Empty', hypotheses, [])],
    { title: 'Big' },
  );
}

/** A backend that keeps what it was sent. */
function recorder() {
  const sent = { whole: [], parts: [], saves: [] };
  return {
    sent,
    saveDraft: async (draft) => {
      if (draft.project) sent.whole.push(draft);
      else sent.saves.push(draft);
    },
    stageDraft: async (text, first) => {
      sent.parts.push({ text, first });
    },
  };
}

/** A clock that moves 1 ms each time it is read, so slices end after a few rows. */
function tickingClock() {
  let now = 0;
  return () => (now += 1);
}

test('a small project goes whole in one save', async () => {
  const backend = recorder();
  const draft = { project: bigProject(10, 4), path: '/d/a.ach', matrix: 0 };
  assert.equal(await handOverDraft(backend, draft), true);
  assert.deepEqual(backend.sent.whole, [draft]);
  assert.deepEqual(backend.sent.parts, []);
});

test('a large project goes in parts that make up exactly its JSON, with pauses between', async () => {
  const backend = recorder();
  const project = bigProject(3000, 40);
  assert.ok(3000 * 40 > WHOLE_CELLS);
  let pauses = 0;
  const done = await handOverDraft(
    backend,
    { project, path: null, matrix: 1 },
    { pause: async () => (pauses += 1), now: tickingClock() },
  );
  assert.equal(done, true);
  const { parts, saves } = backend.sent;
  assert.ok(parts.length > 1);
  assert.deepEqual(
    parts.map((part) => part.first),
    parts.map((_, i) => i === 0),
  );
  assert.equal(parts.map((part) => part.text).join(''), JSON.stringify(project));
  assert.deepEqual(saves, [{ path: null, matrix: 1 }]);
  assert.ok(pauses > parts.length, 'the rows are built over many pauses');
});

test('an edit while the text is built abandons the hand-over before anything is sent', async () => {
  const backend = recorder();
  let edited = false;
  const done = await handOverDraft(
    backend,
    { project: bigProject(3000, 40), path: null, matrix: 0 },
    {
      current: () => !edited,
      pause: async () => {
        edited = true;
      },
      now: tickingClock(),
    },
  );
  assert.equal(done, false);
  assert.deepEqual(backend.sent, { whole: [], parts: [], saves: [] });
});
