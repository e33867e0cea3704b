// Indicators through the controller: the rating panel's "Watch for this" and "Mark as seen",
// what the engine is sent, the panel's request, undo and redo, and a save and an open.

import test from 'node:test';
import assert from 'node:assert/strict';

import {
  evidenceRecord,
  matrixRecord,
  projectRecord,
  startController,
  until,
} from '../fixtures.js';

function project() {
  return projectRecord([
    matrixRecord(
      'Case',
      ['Spy', 'Accident'],
      [
        evidenceRecord('1', { values: ['noBearing', null] }),
        evidenceRecord('2', { values: ['veryUnexpected', 'noBearing'], date: '2026-12-01' }),
        evidenceRecord('3', { values: ['expected', 'veryUnexpected'], indicator: true }),
      ],
    ),
  ]);
}

const SCORES = {
  absolute: [-14.3, -3],
  relative: [-11.3, 0],
  legacy: [-2, 0],
  legacyWeighted: [-2, 0],
  diagnosticity: [0, 10, null],
  order: [1, 0],
  disagreement: [false, false],
};

const WATCH = {
  leader: 1,
  indicators: [{ evidence: 2, leader: 0, marginDb: 0.4, changesLeader: true, shifts: [-1.2, -13] }],
  separator: null,
};

const DEFAULTS = {
  take_pending_open: null,
  read_draft: null,
  save_draft: null,
  discard_draft: null,
  new_project: () => project(),
  example_project: () => project(),
  recent_files: [],
  remember_recent: ({ path }) => [path],
  set_unsaved: null,
  set_menu_state: null,
  set_undo_state: null,
  score_matrix: SCORES,
  carrying_rows: { thresholdDb: 3, all: [], rows: [], smallestMargin: null },
  lead_robustness: { leader: 1, challengers: [] },
  watch_indicators: WATCH,
};

const start = (options = {}) => startController({ defaults: DEFAULTS, ...options });

// The indicator mark of every row of the matrix each call of `command` was sent.
const marks = (bridge, command) =>
  bridge.named(command).map(({ matrix }) => matrix.evidence.map((row) => row.indicator === true));

async function scoresSettled(bridge, count) {
  await until(() => bridge.named('score_matrix').length >= count, 'a score request');
}

test('every analysis is sent the rows marked, and the panel reads its own request', async () => {
  const { doc, bridge, controller, state } = await start();
  controller.leaveEnterEvidence();
  await controller.handlers.requestDecisive();
  await controller.handlers.requestRobustness();
  await controller.handlers.requestWatch();
  await scoresSettled(bridge, 1);
  // The engine leaves the marked rows out of every analysis, in one place.
  for (const command of ['score_matrix', 'carrying_rows', 'lead_robustness', 'watch_indicators']) {
    assert.deepEqual(marks(bridge, command).at(-1), [false, false, true], command);
  }
  assert.deepEqual(
    [...doc.querySelectorAll('aside.watch-panel .watch-text')].map((n) => n.textContent),
    ['If seen: Spy takes the lead by 0.4 dB.'],
  );
  assert.equal(state.watch.leadDb, 11.3);

  // Asking again closes the panel; any edit clears it.
  await controller.handlers.requestWatch();
  assert.equal(doc.querySelector('aside.watch-panel'), null);
  await controller.handlers.requestWatch();
  controller.setCell(0, 0, 'expected');
  assert.equal(doc.querySelector('aside.watch-panel'), null);
});

test('"Watch for this" and "Mark as seen" in the rating panel, each one undo step', async () => {
  const { doc, bridge, controller, state } = await start({ debounceMs: 1 });
  const rows = state.project.matrices[0].evidence;
  controller.handlers.openCell(0, 1);
  const watch = doc.querySelector('.rating-panel [data-key="panel-indicator:0"]');
  assert.equal(watch.textContent, 'Watch for this');
  watch.click();
  assert.equal(doc.querySelector('.rating-panel'), null, 'the panel closes');
  assert.equal(rows[0].indicator, true);
  assert.equal(
    doc.querySelector('tbody.indicators tr.indicator th').getAttribute('aria-label'),
    'E1 Row 1, indicator',
  );
  const scored = bridge.named('score_matrix').length;
  await scoresSettled(bridge, scored + 1);
  assert.deepEqual(marks(bridge, 'score_matrix').at(-1), [true, false, true]);

  controller.undo();
  assert.equal(Object.hasOwn(rows[0], 'indicator'), false);
  assert.equal(state.dirty, false);
  controller.redo();
  assert.equal(rows[0].indicator, true);

  // Seen today: the date it lacked is today's, and one undo takes both back.
  controller.handlers.openCell(2, 0);
  const seen = doc.querySelector('.rating-panel [data-key="panel-indicator:2"]');
  assert.equal(seen.textContent, 'Mark as seen');
  seen.click();
  assert.equal(rows[2].indicator, false);
  assert.match(rows[2].date, /^\d{4}-\d{2}-\d{2}$/);
  const now = new Date();
  assert.equal(Number(rows[2].date.slice(0, 4)), now.getFullYear());
  controller.undo();
  assert.deepEqual([rows[2].indicator, rows[2].date], [true, '']);
  controller.redo();
  assert.equal(rows[2].indicator, false);

  // A row with a date keeps it.
  controller.handlers.setIndicator(1, true);
  controller.handlers.markSeen(1);
  assert.deepEqual([rows[1].indicator, rows[1].date], [false, '2026-12-01']);
});

test('a save sends the marks and an open shows them in their group', async () => {
  let written = null;
  const { doc, bridge, controller } = await start({
    answers: {
      pick_save_path: '/docs/case.achz',
      save_project: ({ project: saved }) => {
        written = saved;
        return null;
      },
      pick_open_path: '/docs/case.achz',
      load_project: ({ path }) => ({ path, project: structuredClone(written) }),
    },
  });
  controller.handlers.setIndicator(0, true);
  bridge.deliver('save');
  await controller.tail;
  assert.deepEqual(
    written.matrices[0].evidence.map((row) => row.indicator === true),
    [true, false, true],
  );
  bridge.deliver('new');
  await controller.tail;
  bridge.deliver('open');
  await controller.tail;
  assert.deepEqual(
    [...doc.querySelectorAll('tbody.indicators tr.indicator')].map((tr) => tr.dataset.evidence),
    ['0', '2'],
  );
});
