// The team view on the real page: the Team menu's items through the controller, the strip,
// the marks in the cells, the panel of disagreements that matter, and a rating adopted from
// another analyst through the rating panel, undone and redone.

import assert from 'node:assert/strict';
import test from 'node:test';

import {
  evidenceRecord,
  matrixRecord,
  projectRecord,
  startController,
  until,
} from '../fixtures.js';

function matrix(first) {
  return matrixRecord(
    'Border',
    ['H1 Attack', 'H2 Bluff'],
    [
      evidenceRecord('1', { name: 'Troops moved', values: [first, 'noBearing'] }),
      evidenceRecord('2', { name: 'Leave cancelled', values: ['veryExpected', 'unexpected'] }),
    ],
  );
}

const COPY = '/shared/north-desk.achz';

// The host compares by cell: a cell is disputed when the copy's rating differs from yours
// by two levels; its matter entry is there when disputed.
const LEVELS = ['veryUnexpected', 'unexpected', 'noBearing', 'expected', 'veryExpected'];
function compare({ yours, copies }) {
  const cells = [];
  const matter = [];
  yours.matrix.evidence.forEach((row, e) => {
    row.values.forEach((value, h) => {
      const theirs = copies[0].matrix.evidence[e].values[h];
      const disputed = Math.abs(LEVELS.indexOf(value) - LEVELS.indexOf(theirs)) >= 2;
      cells.push({ evidence: e, hypothesis: h, ratings: [value, theirs], disputed });
      if (disputed) {
        matter.push({
          evidence: e,
          hypothesis: h,
          options: [
            { rating: theirs, leader: 1, marginDb: 4 },
            { rating: value, leader: 0, marginDb: 1 },
          ],
        });
      }
    });
  });
  return {
    analysts: ['You', ...copies.map((c) => c.label)],
    hypotheses: [
      [0, 0],
      [1, 1],
    ],
    evidence: [
      [0, 0],
      [1, 1],
    ],
    onlyIn: [],
    cells,
    leaders: [0, 1],
    weights: [],
    team: { weights: [-2, -1], order: [1, 0], leader: 1 },
    matter,
    agreement: { overall: 0.75, withYou: [1, 0.75] },
  };
}

async function start({ enterEvidence = false } = {}) {
  const copy = projectRecord([matrix('veryUnexpected')]);
  copy.matrices[0].evidence[0].notes = 'Seen by satellite';
  const t = await startController({
    answers: {
      take_pending_open: null,
      read_draft: null,
      new_project: projectRecord([matrix('expected')]),
      recent_files: [],
      set_unsaved: null,
      set_menu_state: null,
      set_undo_state: null,
      score_matrix: {
        absolute: [-1, -2],
        relative: [0, -1],
        legacy: [0, 0],
        legacyWeighted: [0, 0],
        diagnosticity: [1, 1],
        order: [0, 1],
        disagreement: [false, false],
      },
      pick_copy_paths: [COPY],
      load_project: ({ path }) => ({ path, project: structuredClone(copy) }),
      file_stamps: ({ paths }) => paths.map(() => ({ size: 1, modified: '1' })),
      compare_copies: compare,
    },
  });
  if (!enterEvidence) t.controller.leaveEnterEvidence();
  return t;
}

async function menu(t, id) {
  t.bridge.deliver(id);
  await t.controller.tail;
  await t.controller.team.settle();
}

const cell = (doc, e, h) => doc.querySelector(`td.cell[data-key="cell:${e}:${h}"]`);

test('the team view marks the disputed cells, names the copies and lists what matters', async () => {
  const t = await start();
  await menu(t, 'team-compare');
  const { doc } = t;
  assert.equal(
    doc.querySelector('.team-leader').textContent,
    'Team: H2 Bluff leads by 1.0 dB. 75% of the cells agreed.',
  );
  assert.equal(
    doc.querySelector('.team-copy-text').textContent,
    'north-desk · H2 Bluff leads · 75% rated as you did',
  );
  const disputed = cell(doc, 0, 0);
  assert.ok(disputed.classList.contains('disputed'));
  assert.equal(
    disputed.getAttribute('aria-label'),
    'Expected (4); disputed: north-desk very unexpected',
  );
  assert.equal(disputed.querySelector('.team-marks').textContent, '--');
  assert.equal(disputed.querySelector('.disputed-mark').textContent, '≠');
  assert.ok(!cell(doc, 1, 0).classList.contains('disputed'));
  assert.equal(
    cell(doc, 1, 0).getAttribute('aria-label'),
    'Very expected (5); agreed: north-desk very expected',
  );
  assert.deepEqual(t.bridge.named('set_menu_state').at(-1).teamView, true);

  doc.querySelector('[data-key="team-matter-btn"]').click();
  const line = doc.querySelector('aside.team-matter .team-matter-cell');
  assert.equal(line.textContent, 'E1 Troops moved × H1 Attack: You +, north-desk --');
  line.click();
  assert.deepEqual(t.state.selection, { evidence: 0, hypothesis: 0 });

  // Enter Evidence mode hides the panel, as it hides the other analyses.
  t.controller.switchEnterEvidence();
  assert.equal(doc.querySelector('aside.team-matter'), null);

  await menu(t, 'team-leave');
  assert.equal(doc.querySelector('.team-strip'), null);
  assert.equal(cell(doc, 0, 0).querySelector('.team-marks'), null);
  assert.equal(cell(doc, 0, 0).getAttribute('aria-label'), 'Expected (4)');
  assert.deepEqual(t.bridge.named('set_menu_state').at(-1).teamView, false);
  t.controller.dispose();
});

test('in Enter Evidence mode the view asks first, and "Keep rating" keeps the ratings hidden', async () => {
  const t = await start({ enterEvidence: true });
  t.bridge.deliver('team-compare');
  await until(() => t.doc.querySelector('dialog.team-question-dialog'), 'the question');
  const dialog = t.doc.querySelector('dialog.team-question-dialog');
  assert.equal(
    dialog.querySelector('.team-question-body').textContent,
    "Show the other analysts' ratings? Ratings made after seeing others' tend to drift toward them, so rate every cell first if you can.",
  );
  assert.equal(t.doc.activeElement.textContent, 'Keep rating');
  t.doc.activeElement.click();
  await t.controller.tail;
  assert.equal(t.state.team, null);
  assert.equal(t.bridge.named('pick_copy_paths').length, 0);

  t.bridge.deliver('team-compare');
  await until(() => t.doc.querySelector('dialog.team-question-dialog'), 'the question again');
  t.doc.querySelector('[data-key="team-question-show"]').click();
  await t.controller.tail;
  await t.controller.team.settle();
  assert.ok(cell(t.doc, 0, 0).classList.contains('disputed'));
  t.controller.dispose();
});

test("'Use this rating' sets yours as one step that undo takes back", async () => {
  const t = await start();
  await menu(t, 'team-compare');
  t.controller.handlers.openCell(0, 0);
  const panel = t.doc.querySelector('.rating-panel');
  assert.equal(
    panel.querySelector('.panel-team-rating').textContent,
    'north-desk: Very unexpected (1)',
  );
  assert.equal(panel.querySelector('.panel-team-notes').textContent, 'Seen by satellite');
  panel.querySelector('.panel-team-use').click();
  const values = () => t.state.project.matrices[0].evidence[0].values[0];
  assert.equal(values(), 'veryUnexpected');
  await t.controller.team.settle();
  assert.ok(!cell(t.doc, 0, 0).classList.contains('disputed'), 'agreed once adopted');

  t.controller.undo();
  assert.equal(values(), 'expected');
  await t.controller.team.settle();
  assert.ok(cell(t.doc, 0, 0).classList.contains('disputed'));
  t.controller.redo();
  assert.equal(values(), 'veryUnexpected');
  t.controller.dispose();
});

test('another document leaves the team view; the copies are only ever read', async () => {
  const t = await start();
  await menu(t, 'team-compare');
  await menu(t, 'new');
  assert.equal(t.state.team, null);
  const written = t.bridge.calls.filter(([name]) => /^(save|write|stage|discard)/.test(name));
  assert.deepEqual(written, []);
  t.controller.dispose();
});
