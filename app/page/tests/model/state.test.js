import test from 'node:test';
import assert from 'node:assert/strict';

import {
  PageState,
  applyDecisive,
  applyProject,
  applyRobustness,
  applySaved,
  applyScores,
  beginLoad,
  decisiveTicket,
  clearDecisive,
  clearRobustness,
  columnIndex,
  currentMatrix,
  loadAccepted,
  markStale,
  normaliseSelection,
  resetScores,
  robustnessTicket,
  saveTicket,
  scoreTicket,
  setSort,
  switchMatrix,
  toggleEnterEvidence,
  toggleRankHypotheses,
} from '../../model/state.js';
import { putProject, recordSave } from '../../model/edits.js';
import {
  editDocument,
  evidenceRecord,
  historyOf,
  matrixRecord,
  projectRecord,
} from '../fixtures.js';

// ---- Fixtures ---------------------------------------------------------------------

function evidence(number, hypotheses, fields = {}) {
  return evidenceRecord(number, {
    values: Array.from({ length: hypotheses }, () => null),
    ...fields,
  });
}

function matrix(name, hypotheses, rows, columns = 0) {
  return matrixRecord(
    name,
    Array.from({ length: hypotheses }, (_, i) => `H${i + 1}`),
    Array.from({ length: rows }, (_, i) => evidence(String(i + 1), hypotheses)),
    {
      columns: Array.from({ length: columns }, () => ({ attributes: [], width: '80', extra: [] })),
    },
  );
}

function project(...matrices) {
  return projectRecord(matrices);
}

function stateWith(p, path = null) {
  const state = new PageState();
  applyProject(state, path, p);
  return state;
}

function scoresFor(order, diagnosticity = []) {
  return {
    absolute: [],
    relative: [],
    legacy: [],
    legacyWeighted: [],
    diagnosticity,
    order,
    disagreement: [],
  };
}

// ---- The record and its bookkeeping ------------------------------------------------

test('a fresh PageState holds nothing and starts every counter', () => {
  assert.deepEqual(
    { ...new PageState() },
    {
      project: null,
      path: null,
      activeMatrix: 0,
      generation: 0,
      renderedGeneration: -1,
      revision: 0,
      docVersion: 0,
      projectOp: 0,
      dirty: false,
      scores: null,
      scoresStale: false,
      viewCols: [],
      decisive: null,
      decisiveFlips: new Set(),
      robustness: null,
      leadRestsOn: new Set(),
      watch: null,
      sources: null,
      sourceRows: new Set(),
      scheme: 'safe',
      theme: 'system',
      showLegacyWeighted: false,
      showDetails: false,
      enterEvidence: false,
      rankHypotheses: false,
      sort: 'order',
      selection: null,
      error: null,
      errorOrigin: null,
      errorFile: null,
      recent: [],
      team: null,
    },
  );
});

test('currentMatrix', () => {
  const a = matrix('A', 1, 1);
  const b = matrix('B', 1, 1);
  const cases = [
    { name: 'no project', project: null, active: 0, expected: null },
    { name: 'no matrices', project: project(), active: 0, expected: null },
    { name: 'the first', project: project(a, b), active: 0, expected: a },
    { name: 'the second', project: project(a, b), active: 1, expected: b },
    { name: 'past the end', project: project(a, b), active: 2, expected: null },
    { name: 'negative', project: project(a, b), active: -1, expected: null },
  ];
  for (const c of cases) {
    const state = new PageState();
    state.project = c.project;
    state.activeMatrix = c.active;
    assert.equal(currentMatrix(state), c.expected, c.name);
  }
});

test('columnIndex by the number of column records', () => {
  const cases = [
    { hypotheses: 3, columns: 3, h: 0, expected: 0 },
    { hypotheses: 3, columns: 3, h: 2, expected: 2 },
    { hypotheses: 3, columns: 4, h: 0, expected: 1 },
    { hypotheses: 3, columns: 4, h: 2, expected: 3 },
    { hypotheses: 3, columns: 0, h: 0, expected: null },
    { hypotheses: 3, columns: 2, h: 0, expected: null },
    { hypotheses: 3, columns: 5, h: 0, expected: null },
    { hypotheses: 3, columns: 3, h: 3, expected: null },
    { hypotheses: 3, columns: 4, h: 3, expected: null },
    { hypotheses: 3, columns: 3, h: -1, expected: null },
    { hypotheses: 3, columns: 3, h: 1.5, expected: null },
    { hypotheses: 0, columns: 1, h: 0, expected: null },
  ];
  for (const c of cases) {
    assert.equal(
      columnIndex(matrix('M', c.hypotheses, 0, c.columns), c.h),
      c.expected,
      JSON.stringify(c),
    );
  }
});

test('markStale, resetScores and clearDecisive', () => {
  const state = stateWith(project(matrix('M', 3, 2)));
  const scores = scoresFor([2, 1, 0]);
  assert.ok(applyScores(state, scoreTicket(state), scores));
  assert.ok(applyDecisive(state, decisiveTicket(state), { all: [{ row: 0, flips: true }] }));

  markStale(state);
  assert.deepEqual([state.scores, state.scoresStale], [scores, true], 'stale scores stay');

  resetScores(state);
  assert.deepEqual([state.scores, state.scoresStale, state.viewCols], [null, false, [0, 1, 2]]);

  clearDecisive(state);
  assert.deepEqual([state.decisive, state.decisiveFlips], [null, new Set()]);

  const empty = new PageState();
  empty.viewCols = [1, 0];
  resetScores(empty);
  assert.deepEqual(empty.viewCols, [], 'no matrix, no columns');
});

// ---- Putting a project in ----------------------------------------------------------

test('applyProject starts the project afresh and keeps counters and preferences', () => {
  const state = stateWith(project(matrix('Old', 2, 2), matrix('Other', 2, 2)), '/docs/old.ach');
  switchMatrix(state, 1);
  editDocument(state, 'setCell', 0, 0, 'expected');
  assert.ok(applyScores(state, scoreTicket(state), scoresFor([1, 0])));
  assert.ok(applyDecisive(state, decisiveTicket(state), { all: [{ row: 1, flips: true }] }));
  beginLoad(state);
  toggleEnterEvidence(state);
  toggleRankHypotheses(state);
  setSort(state, 'date');
  Object.assign(state, { scheme: 'red-green', theme: 'dark', showLegacyWeighted: true });
  state.error = 'i/o error: gone';
  state.recent = ['/docs/old.ach'];
  state.renderedGeneration = state.generation;
  state.selection = { evidence: 1, hypothesis: 1 };
  const before = { ...state };

  const next = project(matrix('New', 3, 2));
  putProject(state, historyOf(state), null, next);

  assert.deepEqual(
    { ...state },
    {
      ...before,
      project: next,
      path: null,
      activeMatrix: 0,
      generation: before.generation + 1,
      dirty: false,
      scores: null,
      scoresStale: false,
      viewCols: [0, 1, 2],
      decisive: null,
      decisiveFlips: new Set(),
      enterEvidence: true,
      selection: { evidence: 0, hypothesis: 0 },
      error: null,
    },
  );
});

test('applyProject with a path keeps it; a project without matrices selects nothing', () => {
  const state = stateWith(project(), '/docs/empty.ach');
  assert.equal(state.path, '/docs/empty.ach');
  assert.equal(currentMatrix(state), null);
  assert.deepEqual([state.selection, state.viewCols], [null, []]);
});

// ---- Guards against late results ---------------------------------------------------

// What the controller does with a loaded project: the load guard, then the project put in.
function putLoaded(state, ticket, path, loaded) {
  if (!loadAccepted(state, ticket)) return false;
  putProject(state, historyOf(state), path, loaded);
  return true;
}

// Things that may happen while a request is out, and which counters they move.
const meanwhile = {
  nothing: () => {},
  'a rating edit': (s) => editDocument(s, 'setCell', 0, 0, 'veryExpected'),
  'a grade edit': (s) => editDocument(s, 'setGrade', 0, 'relevance', 'high'),
  'a row added': (s) => editDocument(s, 'addEvidence'),
  'a row removed': (s) => editDocument(s, 'removeEvidence', 1),
  'a hypothesis added': (s) => editDocument(s, 'addHypothesis'),
  'a hypothesis removed': (s) => editDocument(s, 'removeHypothesis', 0),
  'a rename': (s) => editDocument(s, 'setEvidenceName', 0, 'renamed'),
  'a column resize': (s) => editDocument(s, 'setColumnWidth', 0, 120),
  'another matrix shown': (s) => switchMatrix(s, 1),
  'another project put in': (s) => applyProject(s, null, project(matrix('X', 2, 2))),
  'a load begun': (s) => beginLoad(s),
  'a sort chosen': (s) => setSort(s, 'flag'),
};

const accepted = {
  scores: ['nothing', 'a rename', 'a column resize', 'a load begun', 'a sort chosen'],
  decisive: ['nothing', 'a rename', 'a column resize', 'a load begun', 'a sort chosen'],
  save: ['nothing', 'a load begun', 'a sort chosen'],
  // Putting a project in directly moves no load counter; every real load goes through beginLoad.
  load: ['nothing', 'another matrix shown', 'another project put in', 'a sort chosen'],
};

function fresh() {
  return stateWith(project(matrix('A', 3, 3, 3), matrix('B', 2, 2)), '/docs/a.ach');
}

test('applyScores accepts a result only for the matrix and inputs it was asked for', async (t) => {
  for (const [what, act] of Object.entries(meanwhile)) {
    const expected = accepted.scores.includes(what);
    await t.test(`${what}: ${expected ? 'accepted' : 'dropped'}`, () => {
      const state = fresh();
      const held = scoresFor([0, 1, 2]);
      assert.ok(applyScores(state, scoreTicket(state), held));
      editDocument(state, 'setCell', 1, 1, 'unexpected'); // the held scores are now stale
      const ticket = scoreTicket(state);
      act(state);
      const heldBefore = state.scores;
      const staleBefore = state.scoresStale;
      const late = scoresFor([2, 0, 1]);
      assert.equal(applyScores(state, ticket, late), expected);
      if (expected) {
        assert.deepEqual(
          [state.scores, state.scoresStale, state.viewCols],
          [late, false, [2, 0, 1]],
        );
        assert.notEqual(state.viewCols, late.order, 'viewCols is a copy');
      } else {
        assert.deepEqual(
          [state.scores, state.scoresStale],
          [heldBefore, staleBefore],
          'what was shown stays',
        );
      }
    });
  }
});

test('a score result that arrives after another rating changed is dropped; the stale scores stay', () => {
  const state = fresh();
  const first = scoresFor([0, 1, 2]);
  assert.ok(applyScores(state, scoreTicket(state), first));
  editDocument(state, 'setCell', 0, 0, 'expected');
  const early = scoreTicket(state);
  editDocument(state, 'setCell', 0, 1, 'unexpected');
  const late = scoreTicket(state);
  assert.equal(applyScores(state, early, scoresFor([1, 0, 2])), false);
  assert.deepEqual([state.scores, state.scoresStale], [first, true]);
  const newest = scoresFor([2, 1, 0]);
  assert.equal(applyScores(state, late, newest), true);
  assert.deepEqual([state.scores, state.scoresStale], [newest, false]);
});

test('applyDecisive accepts a result only for the matrix and inputs it was asked for', async (t) => {
  const result = {
    thresholdDb: 3,
    all: [
      { row: 0, leader: 1, margin: 0.5, flips: true },
      { row: 1, leader: 0, margin: 4, flips: false },
      { row: 2, leader: 2, margin: 0.1, flips: true },
    ],
    rows: [],
    smallestMargin: null,
  };
  for (const [what, act] of Object.entries(meanwhile)) {
    const expected = accepted.decisive.includes(what);
    await t.test(`${what}: ${expected ? 'accepted' : 'dropped'}`, () => {
      const state = fresh();
      const ticket = decisiveTicket(state);
      act(state);
      assert.equal(applyDecisive(state, ticket, result), expected);
      if (expected) {
        assert.equal(state.decisive, result);
        assert.deepEqual(state.decisiveFlips, new Set([0, 2]));
      } else {
        assert.deepEqual([state.decisive, state.decisiveFlips], [null, new Set()]);
      }
    });
  }
});

test('applyRobustness accepts a result only for the matrix and inputs it was asked for', async (t) => {
  const change = (evidence, hypothesis) => ({
    evidence,
    hypothesis,
    from: 'expected',
    to: 'veryUnexpected',
  });
  const result = {
    leader: 1,
    challengers: [
      { hypothesis: 2, behindDb: 1, ratingsToOvertake: 2, changes: [change(0, 1), change(2, 2)] },
      { hypothesis: 0, behindDb: 9, ratingsToOvertake: 1, changes: [change(1, 1)] },
    ],
  };
  for (const [what, act] of Object.entries(meanwhile)) {
    const expected = accepted.decisive.includes(what);
    await t.test(`${what}: ${expected ? 'accepted' : 'dropped'}`, () => {
      const state = fresh();
      const ticket = robustnessTicket(state);
      act(state);
      assert.equal(applyRobustness(state, ticket, result), expected);
      if (expected) {
        assert.equal(state.robustness, result);
        // Only the first challenger's cells are outlined.
        assert.deepEqual(state.leadRestsOn, new Set(['0:1', '2:2']));
      } else {
        assert.deepEqual([state.robustness, state.leadRestsOn], [null, new Set()]);
      }
    });
  }
  const state = fresh();
  assert.ok(applyRobustness(state, robustnessTicket(state), { leader: 0, challengers: [] }));
  assert.deepEqual(state.leadRestsOn, new Set(), 'no challenger, nothing outlined');
  clearRobustness(state);
  assert.deepEqual([state.robustness, state.leadRestsOn], [null, new Set()]);
});

test('applySaved records the save only if the document did not change meanwhile', async (t) => {
  for (const [what, act] of Object.entries(meanwhile)) {
    const expected = accepted.save.includes(what);
    await t.test(`${what}: ${expected ? 'accepted' : 'refused'}`, () => {
      const state = fresh();
      editDocument(state, 'setCell', 0, 0, 'expected');
      const ticket = saveTicket(state);
      const mark = historyOf(state).mark();
      act(state);
      const [dirty, path] = [state.dirty, state.path];
      assert.equal(recordSave(state, historyOf(state), ticket, mark, '/docs/b.achz'), expected);
      if (expected) {
        assert.deepEqual([state.dirty, state.path], [false, '/docs/b.achz']);
      } else {
        assert.deepEqual([state.dirty, state.path], [dirty, path]);
      }
    });
  }
});

test('a save that finishes after a further edit leaves the document marked changed', () => {
  const state = fresh();
  state.path = null;
  editDocument(state, 'setCell', 0, 0, 'expected');
  const ticket = saveTicket(state);
  editDocument(state, 'setEvidenceName', 0, 'typed while saving');
  assert.equal(applySaved(state, ticket, '/docs/new.achz'), false);
  assert.deepEqual([state.dirty, state.path], [true, null]);
});

test('beginLoad counts the load; the guard refuses it after another load or an edit', async (t) => {
  for (const [what, act] of Object.entries(meanwhile)) {
    const expected = accepted.load.includes(what);
    await t.test(`${what}: ${expected ? 'applied' : 'refused'}`, () => {
      const state = fresh();
      const op = state.projectOp;
      const ticket = beginLoad(state);
      assert.deepEqual(ticket, { projectOp: op + 1, docVersion: state.docVersion });
      assert.equal(state.projectOp, op + 1);
      act(state);
      const shown = state.project;
      const loaded = project(matrix('Loaded', 1, 1));
      assert.equal(loadAccepted(state, ticket), expected);
      assert.equal(putLoaded(state, ticket, '/docs/loaded.ach', loaded), expected);
      if (expected) {
        assert.deepEqual(
          [state.project, state.path, state.dirty],
          [loaded, '/docs/loaded.ach', false],
        );
      } else {
        assert.equal(state.project, shown, 'the current project is kept');
      }
    });
  }
});

test('counters only grow across a whole session', () => {
  const state = new PageState();
  const seen = [];
  const snapshot = () =>
    seen.push([state.generation, state.revision, state.docVersion, state.projectOp]);
  const steps = [
    (s) => putLoaded(s, beginLoad(s), null, project(matrix('A', 2, 2), matrix('B', 1, 1))),
    (s) => editDocument(s, 'setCell', 0, 0, 'expected'),
    (s) => editDocument(s, 'addHypothesis'),
    (s) => switchMatrix(s, 1),
    (s) => editDocument(s, 'removeEvidence', 0),
    (s) => applySaved(s, saveTicket(s), '/x.ach'),
    (s) => putLoaded(s, beginLoad(s), '/y.ach', project(matrix('C', 1, 1))),
  ];
  snapshot();
  for (const step of steps) {
    step(state);
    snapshot();
  }
  for (let i = 1; i < seen.length; i += 1) {
    seen[i].forEach((value, k) => assert.ok(value >= seen[i - 1][k], `step ${i}, counter ${k}`));
  }
  assert.deepEqual(seen.at(-1), [3, 3, 3, 2]);
});

// ---- Selection ----------------------------------------------------------------------

test('selection after removals keeps the index, clamped to what is left', async (t) => {
  const cases = [
    {
      name: 'removing the last row while it is selected selects the new last row',
      rows: 3,
      selection: { evidence: 2, hypothesis: 1 },
      act: (s) => editDocument(s, 'removeEvidence', 2),
      expected: { evidence: 1, hypothesis: 1 },
    },
    {
      name: 'removing an earlier row keeps the index, so the next row is selected',
      rows: 3,
      selection: { evidence: 1, hypothesis: 1 },
      act: (s) => editDocument(s, 'removeEvidence', 0),
      expected: { evidence: 1, hypothesis: 1 },
    },
    {
      name: 'removing the only row clears the selection',
      rows: 1,
      selection: { evidence: 0, hypothesis: 0 },
      act: (s) => editDocument(s, 'removeEvidence', 0),
      expected: null,
    },
    {
      name: 'removing the last hypothesis while it is selected selects the new last one',
      rows: 2,
      selection: { evidence: 1, hypothesis: 2 },
      act: (s) => editDocument(s, 'removeHypothesis', 2),
      expected: { evidence: 1, hypothesis: 1 },
    },
    {
      name: 'removing the only hypothesis clears the selection',
      rows: 2,
      hypotheses: 1,
      selection: { evidence: 1, hypothesis: 0 },
      act: (s) => editDocument(s, 'removeHypothesis', 0),
      expected: null,
    },
    {
      name: 'adding a row keeps the selection where it was',
      rows: 2,
      selection: { evidence: 1, hypothesis: 2 },
      act: (s) => editDocument(s, 'addEvidence'),
      expected: { evidence: 1, hypothesis: 2 },
    },
    {
      name: 'adding the first row to an empty matrix selects its first cell',
      rows: 0,
      selection: null,
      act: (s) => editDocument(s, 'addEvidence'),
      expected: { evidence: 0, hypothesis: 0 },
    },
    {
      name: 'switching matrix starts from the first cell',
      rows: 3,
      selection: { evidence: 2, hypothesis: 2 },
      act: (s) => switchMatrix(s, 1),
      expected: { evidence: 0, hypothesis: 0 },
    },
  ];
  for (const c of cases) {
    await t.test(c.name, () => {
      const state = stateWith(project(matrix('A', c.hypotheses ?? 3, c.rows), matrix('B', 2, 2)));
      state.selection = c.selection;
      c.act(state);
      assert.deepEqual(state.selection, c.expected);
    });
  }
});

test('with nothing selected, normaliseSelection takes the first displayed cell', async (t) => {
  // Rows: 0 low weight, 1 high diagnosticity, 2 red flag.
  const m = matrix('A', 3, 3);
  m.evidence[0].credibility = 'low';
  m.evidence[2].flag = 'red';
  const scores = scoresFor([2, 0, 1], [0.1, 5, 1]);
  const cases = [
    {
      name: 'Enter Evidence mode: entry order',
      enterEvidence: true,
      rank: true,
      sort: 'flag',
      expected: { evidence: 0, hypothesis: 0 },
    },
    {
      name: 'sorted by flag',
      enterEvidence: false,
      rank: false,
      sort: 'flag',
      expected: { evidence: 2, hypothesis: 0 },
    },
    {
      name: 'sorted by diagnosticity',
      enterEvidence: false,
      rank: false,
      sort: 'diagnosticity',
      expected: { evidence: 1, hypothesis: 0 },
    },
    {
      name: 'ranked hypotheses',
      enterEvidence: false,
      rank: true,
      sort: 'weight',
      expected: { evidence: 1, hypothesis: 2 },
    },
  ];
  for (const c of cases) {
    await t.test(c.name, () => {
      const state = stateWith(project(structuredClone(m)));
      assert.ok(applyScores(state, scoreTicket(state), scores));
      Object.assign(state, {
        enterEvidence: c.enterEvidence,
        rankHypotheses: c.rank,
        sort: c.sort,
        selection: null,
      });
      normaliseSelection(state);
      assert.deepEqual(state.selection, c.expected);
    });
  }
});

test('normaliseSelection repairs viewCols of the wrong length and out-of-range indices', () => {
  const state = stateWith(project(matrix('A', 3, 2)));
  state.viewCols = [1, 0];
  state.selection = { evidence: 7, hypothesis: -2 };
  normaliseSelection(state);
  assert.deepEqual(state.viewCols, [0, 1, 2]);
  assert.deepEqual(state.selection, { evidence: 1, hypothesis: 0 });

  state.viewCols = [2, 1, 0];
  normaliseSelection(state);
  assert.deepEqual(state.viewCols, [2, 1, 0], 'a list of the right length is left alone');
});

test('a matrix without rows or without hypotheses has no selection', () => {
  for (const [hypotheses, rows] of [
    [3, 0],
    [0, 3],
    [0, 0],
  ]) {
    const state = stateWith(project(matrix('A', hypotheses, rows)));
    state.selection = { evidence: 0, hypothesis: 0 };
    normaliseSelection(state);
    assert.equal(state.selection, null, `${hypotheses} hypotheses, ${rows} rows`);
  }
});
