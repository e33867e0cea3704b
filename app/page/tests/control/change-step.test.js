// One change, one step: what a change costs in drawings and native calls, and that a change
// which changes nothing costs nothing at all.

import test from 'node:test';
import assert from 'node:assert/strict';

import {
  MemoryStorage,
  evidenceRecord,
  matrixRecord,
  projectRecord,
  startController,
  until,
} from '../fixtures.js';

const SCORES = {
  absolute: [-3, 0, -6],
  relative: [-3, 0, -6],
  legacy: [2, 0, 3],
  legacyWeighted: [2, 0, 3],
  diagnosticity: [1, 2],
  order: [1, 0, 2],
  disagreement: [false, false, false],
};

function project() {
  return projectRecord([
    matrixRecord(
      'Case',
      ['Spy', 'Accident', 'Insider'],
      [
        evidenceRecord('1', { name: 'Badge log', values: ['expected', 'noBearing', null] }),
        evidenceRecord('2', { name: 'Camera gap', values: ['veryUnexpected', 'expected', null] }),
      ],
    ),
  ]);
}

const DEFAULTS = {
  take_pending_open: null,
  read_draft: null,
  take_reloaded_work: null,
  save_draft: null,
  discard_draft: null,
  new_project: project,
  recent_files: [],
  set_unsaved: null,
  set_menu_state: null,
  set_undo_state: null,
  score_matrix: SCORES,
  carrying_rows: {
    thresholdDb: 3,
    all: [{ row: 1, leader: 0, margin: 1, flips: true }],
    rows: [{ row: 1, leader: 0, margin: 1, flips: true }],
    smallestMargin: null,
  },
  lead_robustness: {
    leader: 1,
    challengers: [
      {
        hypothesis: 0,
        behindDb: 3,
        ratingsToOvertake: 1,
        changes: [{ evidence: 0, hypothesis: 1, from: 'noBearing', to: 'veryUnexpected' }],
      },
    ],
  },
};

// A saved document out of Enter Evidence mode, scored, with both analysis panels and the
// rating panel open; the draft keeper's and score scheduler's timers are short so that a
// test sees anything they would send.
async function scoredPage() {
  const p = await startController({
    defaults: DEFAULTS,
    storage: new MemoryStorage({ 'ach.showWelcome': 'false' }),
    debounceMs: 1,
  });
  const { controller, doc } = p;
  controller.drafts.quietMs = 1;
  controller.drafts.intervalMs = 1;
  controller.leaveEnterEvidence();
  await controller.settle();
  await controller.requestDecisive();
  await controller.requestRobustness();
  controller.handlers.openCell(0, 1);
  await controller.unsavedTail;
  let renders = 0;
  const render = controller.render.bind(controller);
  controller.render = (...args) => {
    renders += 1;
    render(...args);
  };
  const sent = p.bridge.calls.length;
  return {
    ...p,
    renders: () => renders,
    // The native calls since the page was set up, by command name.
    calls: () => p.bridge.calls.slice(sent).map(([command, args]) => [command, args]),
    panels: () => ({
      decisive: doc.querySelector('aside.decisive') !== null,
      robustness: doc.querySelector('.robustness-panel') !== null,
      rating: doc.querySelector('.rating-panel') !== null,
      outlined: doc.querySelectorAll('td.lead-rests-on').length,
    }),
  };
}

// Lets every timer that an edit would start run out: the score request, the draft write.
const quiet = () => new Promise((resolve) => setTimeout(resolve, 30));

test('an edit that changes nothing changes nothing else: no step, no scores, no panel closed, no report', async () => {
  const p = await scoredPage();
  const { controller, state, doc } = p;
  const matrix = state.project.matrices[0];
  const before = {
    revision: state.revision,
    docVersion: state.docVersion,
    dirty: state.dirty,
    scores: state.scores,
    scoresStale: state.scoresStale,
    decisive: state.decisive,
    robustness: state.robustness,
  };
  assert.deepEqual(p.panels(), { decisive: true, robustness: true, rating: true, outlined: 1 });
  assert.equal(before.dirty, false);

  // The rating key a cell already has, on the focused cell.
  const cell = doc.querySelector('[data-key="cell:1:0"]');
  cell.focus();
  await p.controller.unsavedTail;
  const key = new doc.defaultView.KeyboardEvent('keydown', {
    key: '1',
    bubbles: true,
    cancelable: true,
  });
  cell.dispatchEvent(key);
  assert.equal(key.defaultPrevented, true, 'the key is the matrix’s');
  const sent = p.calls().length;
  const drawn = p.renders();
  // A grade set to the grade it has, and names typed back to the text they had.
  controller.handlers.setGrade(0, 'credibility', matrix.evidence[0].credibility);
  controller.handlers.setEvidenceName(1, 'Camera gap');
  controller.handlers.setHypothesisName(2, 'Insider');
  controller.handlers.setMatrixName('Case');
  await quiet();

  assert.deepEqual(
    {
      revision: state.revision,
      docVersion: state.docVersion,
      dirty: state.dirty,
      scores: state.scores,
      scoresStale: state.scoresStale,
      decisive: state.decisive,
      robustness: state.robustness,
    },
    before,
  );
  assert.deepEqual(p.panels(), { decisive: true, robustness: true, rating: true, outlined: 1 });
  assert.equal(controller.history.canUndo, false, 'no undo step');
  assert.deepEqual(p.calls().slice(sent), [], 'nothing sent to the host, no score request');
  assert.equal(p.renders(), drawn, 'nothing drawn');
});

test('one rating key: one drawing, one report of each kind that changed, then the scores', async () => {
  const p = await scoredPage();
  const { doc, controller } = p;
  const cell = doc.querySelector('[data-key="cell:0:0"]');
  cell.focus();
  await controller.unsavedTail;
  const focused = p.calls().length;
  const drawn = p.renders();

  const key = new doc.defaultView.KeyboardEvent('keydown', {
    key: '5',
    bubbles: true,
    cancelable: true,
  });
  cell.dispatchEvent(key);
  assert.equal(key.defaultPrevented, true);
  assert.equal(p.renders() - drawn, 1, 'one drawing before the score result');
  await controller.unsavedTail;
  // The menu shows nothing that changed; Undo now has a step, and the document is unsaved.
  assert.deepEqual(p.calls().slice(focused), [
    ['set_undo_state', { canUndo: true, canRedo: false }],
    ['set_unsaved', { unsaved: true }],
  ]);

  await controller.settle();
  await until(() => p.calls().some(([command]) => command === 'save_draft'), 'the draft');
  await controller.drafts.idle();
  assert.equal(p.renders() - drawn, 2, 'one drawing after the score result');
  assert.deepEqual(
    p
      .calls()
      .slice(focused + 2)
      .map(([command]) => command)
      .sort(),
    ['save_draft', 'score_matrix'],
  );
  assert.equal(controller.state.scoresStale, false);
  assert.equal(
    doc.querySelector('[data-key="cell:0:0"]').classList.contains('v-veryExpected'),
    true,
  );
});
