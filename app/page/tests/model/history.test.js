import test from 'node:test';
import assert from 'node:assert/strict';
import { isDeepStrictEqual } from 'node:util';

import { EDITS, redoEdit, runEdit, undoEdit } from '../../model/edits.js';
import { History } from '../../model/history.js';
import { RATINGS } from '../../model/document.js';
import {
  PageState,
  applyProject,
  applyScores,
  currentMatrix,
  saveTicket,
  applySaved,
  scoreTicket,
  switchMatrix,
} from '../../model/state.js';
import { evidenceRecord, matrixRecord, projectRecord } from '../fixtures.js';

// ---- Random matrices and edits from a seeded generator ------------------------------

function generator(seed) {
  let a = seed >>> 0;
  const next = () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  const int = (n) => Math.floor(next() * n);
  return { int, pick: (list) => list[int(list.length)], chance: (p) => next() < p };
}

const TEXTS = ['', 'a', 'Alpha', 'Beta', 'same'];
const RATING_OR_NONE = [...RATINGS, null];

function randomMatrix(g, name) {
  const n = g.int(5);
  const hypotheses = Array.from({ length: n }, (_, i) => `H${i + 1}`);
  const evidence = Array.from({ length: g.int(6) }, (_, i) =>
    evidenceRecord(g.pick(['1', '2', String(i + 3), 'x']), {
      name: g.pick(TEXTS),
      notes: g.pick(TEXTS),
      flag: g.pick(['none', 'red', 'blue', 'odd']),
      values: hypotheses.map(() => g.pick(RATING_OR_NONE)),
    }),
  );
  // No layout, one record per hypothesis, one more, or a count the page leaves alone.
  const columns = Array.from({ length: g.pick([0, n, n + 1, n + 3]) }, () => ({
    attributes: [],
    width: g.pick(['80', '120']),
    extra: [],
  }));
  return matrixRecord(name, hypotheses, evidence, {
    columns,
    ratingsQuestion: g.pick(['expectedness', 'legacyConsistency']),
  });
}

// One random call of every kind of edit, with indices that are sometimes out of range.
function randomEdit(g, state, gesture) {
  const m = currentMatrix(state);
  const e = g.int(m.evidence.length + 1);
  const h = g.int(m.hypotheses.length + 1);
  const edits = {
    setCell: () => [e, h, g.pick(RATING_OR_NONE)],
    setGrade: () => [e, g.pick(['credibility', 'relevance']), g.pick(['low', 'medium', 'high'])],
    setEvidenceName: () => [e, g.pick(TEXTS)],
    setEvidenceNotes: () => [e, g.pick(TEXTS)],
    setEvidenceDetail: () => [e, g.pick(['code', 'date', 'time', 'type', 'link']), g.pick(TEXTS)],
    cycleFlag: () => [e],
    setIndicator: () => [e, g.chance(0.6)],
    markSeen: () => [e, '2027-01-04'],
    setHypothesisName: () => [h, g.pick(TEXTS)],
    setMatrixName: () => [g.pick(TEXTS)],
    markReviewed: () => [],
    setColumnWidth: () => [h, g.pick([80, 111.5, 140]), g.chance(0.5) ? gesture : undefined],
    addHypothesis: () => [],
    removeHypothesis: () => [h],
    addEvidence: () => [],
    removeEvidence: () => [e],
    duplicateMatrix: () => [],
  };
  assert.deepEqual(Object.keys(edits).sort(), Object.keys(EDITS).sort(), 'every edit is exercised');
  const name = g.pick(Object.keys(edits));
  return [name, edits[name]()];
}

function loaded(project) {
  const state = new PageState();
  applyProject(state, null, project);
  const history = new History();
  history.reset(project);
  return { state, history };
}

// ---- The property over random sequences ---------------------------------------------

test('undoing every step gives back each earlier project, redoing each later one, and dirty is exact', () => {
  for (let seed = 1; seed <= 150; seed += 1) {
    const g = generator(seed);
    const project = projectRecord(
      Array.from({ length: 1 + g.int(3) }, (_, i) => randomMatrix(g, `M${i}`)),
      { lastIndex: g.pick(['', '4', '20']) },
    );
    const { state, history } = loaded(project);
    let saved = structuredClone(project);
    const checkDirty = (when) =>
      assert.equal(
        state.dirty,
        !isDeepStrictEqual(state.project, saved),
        `seed ${seed}, ${when}: dirty`,
      );

    const projects = [structuredClone(project)];
    let gesture = {};
    for (let i = 0; i < 30; i += 1) {
      if (g.chance(0.2)) gesture = {};
      if (g.chance(0.1)) switchMatrix(state, g.int(project.matrices.length));
      if (g.chance(0.05)) {
        history.markSaved();
        state.dirty = false;
        saved = structuredClone(project);
      }
      const [name, args] = randomEdit(g, state, gesture);
      const steps = history.size;
      if (runEdit(state, history, name, ...args)) {
        // A step of the same drag as the last one joins it.
        if (history.size === steps) projects[projects.length - 1] = structuredClone(project);
        else projects.push(structuredClone(project));
      } else
        assert.deepEqual(
          project,
          projects.at(-1),
          `seed ${seed}: ${name}(${args}) changed nothing`,
        );
      checkDirty(`after ${name}(${args})`);
    }
    assert.equal(history.size, projects.length - 1);

    for (let i = projects.length - 2; i >= 0; i -= 1) {
      assert.ok(undoEdit(state, history));
      assert.deepEqual(state.project, projects[i], `seed ${seed}: undo to step ${i}`);
      checkDirty(`undo to ${i}`);
    }
    assert.equal(undoEdit(state, history), null);
    for (let i = 1; i < projects.length; i += 1) {
      assert.ok(redoEdit(state, history));
      assert.deepEqual(state.project, projects[i], `seed ${seed}: redo to step ${i}`);
      checkDirty(`redo to ${i}`);
    }
    assert.equal(redoEdit(state, history), null);
  }
});

// ---- Fixed cases --------------------------------------------------------------------

function fixedProject() {
  const hypotheses = ['H1', 'H2', 'H3'];
  const rows = (count) =>
    Array.from({ length: count }, (_, i) =>
      evidenceRecord(String(i + 1), { values: hypotheses.map(() => 'noBearing') }),
    );
  return projectRecord([
    matrixRecord('A', hypotheses, rows(3)),
    matrixRecord('B', hypotheses, rows(300)),
  ]);
}

test('a step keeps what changed, not the project', () => {
  const { state, history } = loaded(fixedProject());
  switchMatrix(state, 1);
  const matrix = currentMatrix(state);
  const spy = [];
  const record = history.record.bind(history);
  history.record = (step) => {
    spy.push(step);
    record(step);
  };
  runEdit(state, history, 'setCell', 5, 1, 'expected');
  runEdit(state, history, 'removeEvidence', 7);
  const [rating, removal] = spy;
  assert.equal(rating.changes.length, 1);
  assert.deepEqual(
    {
      target: rating.changes[0].target,
      key: rating.changes[0].key,
      before: rating.changes[0].before,
      after: rating.changes[0].after,
    },
    { target: matrix.evidence[5].values, key: 1, before: 'noBearing', after: 'expected' },
  );
  assert.equal(removal.changes.length, 1);
  assert.equal(removal.changes[0].removed.length, 1);
  assert.equal(removal.changes[0].inserted.length, 0);
});

test('an edit that changes nothing leaves no step and the document unchanged', () => {
  const { state, history } = loaded(fixedProject());
  const version = state.docVersion;
  assert.equal(runEdit(state, history, 'setCell', 0, 0, 'noBearing'), false);
  assert.equal(runEdit(state, history, 'removeEvidence', 99), false);
  assert.equal(history.canUndo, false);
  assert.equal(state.dirty, false);
  // Nothing else moves either: a score or a save under way for this document still holds.
  assert.equal(state.docVersion, version);
});

test('changing a value and changing it back is the saved document again', () => {
  const { state, history } = loaded(fixedProject());
  runEdit(state, history, 'setEvidenceName', 0, 'Changed');
  assert.equal(state.dirty, true);
  runEdit(state, history, 'setEvidenceName', 0, 'Row 1');
  assert.equal(state.dirty, false);
  assert.equal(history.size, 2);
});

test('undo shows the matrix of the step, selects what changed and drops late results', () => {
  const { state, history } = loaded(fixedProject());
  runEdit(state, history, 'setCell', 2, 1, 'expected');
  switchMatrix(state, 1);
  const scores = scoreTicket(state);
  const save = saveTicket(state);
  const generation = state.generation;

  undoEdit(state, history);
  assert.equal(state.activeMatrix, 0);
  assert.ok(state.generation > generation);
  assert.deepEqual(state.selection, { evidence: 2, hypothesis: 1 });
  assert.equal(state.project.matrices[0].evidence[2].values[1], 'noBearing');
  assert.equal(
    applyScores(state, scores, { order: [0, 1, 2] }),
    false,
    'a score result for the replaced state',
  );
  assert.equal(applySaved(state, save, '/x.achz'), false, 'a save of the replaced state');
  assert.equal(state.dirty, false);

  // Redo a removed hypothesis: the column comes back on undo and is selected.
  redoEdit(state, history);
  runEdit(state, history, 'removeHypothesis', 2);
  assert.equal(state.scores, null);
  undoEdit(state, history);
  assert.equal(currentMatrix(state).hypotheses.length, 3);
  assert.equal(state.selection.hypothesis, 2);
  assert.deepEqual(state.viewCols, [0, 1, 2]);
});

test('undo of a duplicated matrix shows the original; redo shows the copy', () => {
  const { state, history } = loaded(fixedProject());
  runEdit(state, history, 'duplicateMatrix');
  assert.equal(state.activeMatrix, 1);
  undoEdit(state, history);
  assert.equal(state.project.matrices.length, 2);
  assert.equal(state.activeMatrix, 0);
  redoEdit(state, history);
  assert.equal(state.activeMatrix, 1);
  assert.equal(currentMatrix(state).name, 'A (copy)');
});

test('a new step after undos drops what could have been redone', () => {
  const { state, history } = loaded(fixedProject());
  runEdit(state, history, 'setMatrixName', 'One');
  runEdit(state, history, 'setMatrixName', 'Two');
  undoEdit(state, history);
  runEdit(state, history, 'setMatrixName', 'Three');
  assert.equal(history.canRedo, false);
  undoEdit(state, history);
  assert.equal(currentMatrix(state).name, 'One');
});

test('the saved point', async (t) => {
  await t.test('undo past it and redo back leaves the document saved', () => {
    const { state, history } = loaded(fixedProject());
    runEdit(state, history, 'cycleFlag', 0);
    history.markSaved();
    runEdit(state, history, 'cycleFlag', 0);
    assert.equal(history.dirty, true);
    undoEdit(state, history);
    assert.equal(state.dirty, false);
    undoEdit(state, history);
    assert.equal(state.dirty, true);
    redoEdit(state, history);
    assert.equal(state.dirty, false);
  });

  await t.test('dropped with the redo steps it stood among, the document stays changed', () => {
    const { state, history } = loaded(fixedProject());
    runEdit(state, history, 'cycleFlag', 0);
    history.markSaved();
    undoEdit(state, history);
    runEdit(state, history, 'cycleFlag', 1);
    undoEdit(state, history);
    assert.equal(history.dirty, true);
  });

  await t.test('dropped off the old end of a full history, the document stays changed', () => {
    const { state } = loaded(fixedProject());
    const history = new History(3);
    history.reset(state.project);
    for (let i = 0; i < 5; i += 1) runEdit(state, history, 'setMatrixName', `Name ${i}`);
    assert.equal(history.size, 3);
    while (undoEdit(state, history));
    assert.equal(currentMatrix(state).name, 'Name 1');
    assert.equal(history.dirty, true);
  });

  await t.test('reset empties the history and makes the new project the saved one', () => {
    const { state, history } = loaded(fixedProject());
    runEdit(state, history, 'addEvidence');
    const other = fixedProject();
    applyProject(state, null, other);
    history.reset(other);
    assert.equal(history.canUndo, false);
    assert.equal(history.dirty, false);
  });
});

test('the widths of one column drag are one step; another drag is another', () => {
  const { state, history } = loaded(fixedProject());
  const first = {};
  for (const width of [90, 100, 111.5]) runEdit(state, history, 'setColumnWidth', 1, width, first);
  const second = {};
  for (const width of [130, 150]) runEdit(state, history, 'setColumnWidth', 1, width, second);
  const widths = () => currentMatrix(state).columns.map((c) => c.width);
  assert.deepEqual(widths(), ['80', '150', '80']);
  undoEdit(state, history);
  assert.deepEqual(widths(), ['80', '112', '80']);
  undoEdit(state, history);
  assert.deepEqual(
    currentMatrix(state).columns,
    [],
    'the first drag gave the matrix its column records',
  );
  assert.equal(state.dirty, false);
  assert.equal(history.canUndo, false);
  redoEdit(state, history);
  assert.deepEqual(widths(), ['80', '112', '80']);
});
