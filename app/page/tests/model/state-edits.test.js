import test from 'node:test';
import assert from 'node:assert/strict';

import {
  PageState,
  applyDecisive,
  applyProject,
  applyRobustness,
  applyScores,
  applySources,
  decisiveTicket,
  robustnessTicket,
  scoreTicket,
  sourcesTicket,
  setScheme,
  setSort,
  switchMatrix,
  toggleEnterEvidence,
  toggleLegacyWeighted,
  toggleRankHypotheses,
  toggleShowDetails,
} from '../../model/state.js';
import { evidenceRecord, editDocument } from '../fixtures.js';

// ---- Fixtures: records in the JSON form the native side sends --------------------

function evidence(number, fields = {}, hypotheses = 3) {
  return evidenceRecord(number, {
    values: Array.from({ length: hypotheses }, () => 'noBearing'),
    ...fields,
  });
}

function matrix({ name = 'M', hypotheses = 3, numbers = ['1', '2'], widths = [], ...rest } = {}) {
  return {
    attributes: [['id', name]],
    name,
    sort: '',
    colorScheme: '',
    customColors: null,
    columns: widths.map((width) => ({ attributes: [], width, extra: [] })),
    hypotheses: Array.from({ length: hypotheses }, (_, i) => ({
      attributes: [],
      name: `H${i + 1}`,
      extra: [],
    })),
    evidence: numbers.map((n) => evidence(n, {}, hypotheses)),
    ratingsQuestion: 'legacyConsistency',
    veradinAttributes: [],
    veradinExtra: [],
    extra: [],
    ...rest,
  };
}

function project(matrices, lastIndex = '2') {
  return { attributes: [], classification: '', title: 'T', lastIndex, matrices, extra: [] };
}

const SCORES = Object.freeze({ order: [2, 0, 1], diagnosticity: [1, 2] });
const DECISIVE = Object.freeze({ all: [{ row: 1, flips: true }], rows: [], smallestMargin: null });
const ROBUSTNESS = Object.freeze({
  leader: 2,
  challengers: [
    {
      hypothesis: 0,
      behindDb: 1,
      ratingsToOvertake: 1,
      changes: [{ evidence: 1, hypothesis: 2, from: 'expected', to: 'veryUnexpected' }],
    },
  ],
});

// A loaded project, its first matrix showing, with scores, a decisive and a robustness
// result held.
function loaded(
  matrices = [
    matrix({ widths: ['120', '90', '100', '110'] }),
    matrix({ name: 'B', hypotheses: 2, numbers: ['1'] }),
  ],
) {
  const state = new PageState();
  applyProject(state, '/docs/a.ach', project(matrices));
  assert.ok(applyScores(state, scoreTicket(state), SCORES));
  assert.ok(applyDecisive(state, decisiveTicket(state), DECISIVE));
  assert.ok(applyRobustness(state, robustnessTicket(state), ROBUSTNESS));
  assert.ok(applySources(state, sourcesTicket(state), { sources: [] }));
  return state;
}

function current(state) {
  return state.project.matrices[state.activeMatrix];
}

// ---- Each operation: its document change and its counters -----------------------

// What an operation does to the bookkeeping.
const NOTHING = {
  generation: 0,
  revision: 0,
  docVersion: 0,
  dirty: false,
  scores: 'held',
  decisive: 'held',
  sources: 'held',
};
// The sources panel reads the links and names too: every change ends it.
const TEXT = { ...NOTHING, docVersion: 1, dirty: true, sources: 'cleared' };
const SCORE_INPUT = { ...TEXT, revision: 1, scores: 'stale', decisive: 'cleared' };
const COLUMNS = { ...TEXT, revision: 1, scores: 'reset', decisive: 'cleared' };
const SWITCH = {
  ...NOTHING,
  generation: 1,
  scores: 'reset',
  decisive: 'cleared',
  sources: 'cleared',
};
const DUPLICATE = { ...SWITCH, docVersion: 1, dirty: true };

function effect(before, state) {
  let scores = 'held';
  if (state.scores === null) {
    assert.equal(state.scoresStale, false);
    const n = current(state)?.hypotheses.length ?? 0;
    assert.deepEqual(
      state.viewCols,
      Array.from({ length: n }, (_, i) => i),
      'viewCols back to entry order',
    );
    scores = 'reset';
  } else {
    assert.equal(state.scores, SCORES);
    if (state.scoresStale) scores = 'stale';
  }
  let decisive = 'held';
  if (state.decisive === null) {
    assert.equal(state.decisiveFlips.size, 0);
    decisive = 'cleared';
  }
  // The robustness panel goes with the decisive panel, its outlined cells with it.
  assert.equal(
    state.robustness === null,
    decisive === 'cleared',
    'robustness cleared with decisive',
  );
  assert.equal(state.leadRestsOn.size, state.robustness === null ? 0 : 1);
  return {
    generation: state.generation - before.generation,
    revision: state.revision - before.revision,
    docVersion: state.docVersion - before.docVersion,
    dirty: state.dirty,
    scores,
    decisive,
    sources: state.sources === null ? 'cleared' : 'held',
  };
}

const cases = [
  {
    name: 'setCell to another rating',
    run: (s) => editDocument(s, 'setCell', 1, 2, 'veryExpected'),
    expected: SCORE_INPUT,
    check: (m) =>
      assert.deepEqual(m.evidence[1].values, ['noBearing', 'noBearing', 'veryExpected']),
  },
  {
    name: 'setCell to the rating it already has changes nothing',
    run: (s) => editDocument(s, 'setCell', 0, 0, 'noBearing'),
    expected: NOTHING,
    check: (m) => assert.equal(m.evidence[0].values[0], 'noBearing'),
  },
  {
    name: 'setCell to not applicable',
    run: (s) => editDocument(s, 'setCell', 0, 1, null),
    expected: SCORE_INPUT,
    check: (m) => assert.deepEqual(m.evidence[0].values, ['noBearing', null, 'noBearing']),
  },
  {
    name: 'setCell with a value that is no rating',
    run: (s) => editDocument(s, 'setCell', 0, 1, 'NA'),
    expected: NOTHING,
    check: (m) => assert.equal(m.evidence[0].values[1], 'noBearing'),
  },
  {
    name: 'setCell on a hypothesis that does not exist',
    run: (s) => editDocument(s, 'setCell', 0, 3, 'expected'),
    expected: NOTHING,
    check: (m) => assert.equal(m.evidence[0].values.length, 3),
  },
  {
    name: 'setCell on a row that does not exist',
    run: (s) => editDocument(s, 'setCell', 2, 0, 'expected'),
    expected: NOTHING,
  },
  {
    name: 'setGrade credibility',
    run: (s) => editDocument(s, 'setGrade', 0, 'credibility', 'high'),
    expected: SCORE_INPUT,
    check: (m) => assert.equal(m.evidence[0].credibility, 'high'),
  },
  {
    name: 'setGrade relevance to the grade it already has changes nothing',
    run: (s) => editDocument(s, 'setGrade', 1, 'relevance', 'medium'),
    expected: NOTHING,
  },
  {
    name: 'setGrade on a field that is no grade',
    run: (s) => editDocument(s, 'setGrade', 0, 'flag', 'high'),
    expected: NOTHING,
    check: (m) => assert.equal(m.evidence[0].flag, 'none'),
  },
  {
    name: 'setEvidenceName to a new text',
    run: (s) => editDocument(s, 'setEvidenceName', 1, 'Intercept'),
    expected: TEXT,
    check: (m) => assert.equal(m.evidence[1].name, 'Intercept'),
  },
  {
    name: 'setEvidenceName to the same text',
    run: (s) => editDocument(s, 'setEvidenceName', 1, 'Row 2'),
    expected: NOTHING,
  },
  {
    name: 'setEvidenceName on a missing row',
    run: (s) => editDocument(s, 'setEvidenceName', -1, 'x'),
    expected: NOTHING,
  },
  {
    name: 'setEvidenceNotes to a new text',
    run: (s) => editDocument(s, 'setEvidenceNotes', 0, 'seen twice'),
    expected: TEXT,
    check: (m) => assert.equal(m.evidence[0].notes, 'seen twice'),
  },
  {
    name: 'setEvidenceNotes to the same text',
    run: (s) => editDocument(s, 'setEvidenceNotes', 0, ''),
    expected: NOTHING,
  },
  ...['code', 'date', 'time', 'type', 'link'].map((field) => ({
    name: `setEvidenceDetail ${field} keeps the text exactly as typed`,
    run: (s) => editDocument(s, 'setEvidenceDetail', 1, field, ' 1/3/24, or so '),
    expected: TEXT,
    check: (m) => {
      assert.equal(m.evidence[1][field], ' 1/3/24, or so ');
      assert.equal(m.evidence[0][field], '');
    },
  })),
  {
    name: 'setEvidenceDetail to the same text',
    setup: (s) => {
      current(s).evidence[0].date = '2024-03-01';
    },
    run: (s) => editDocument(s, 'setEvidenceDetail', 0, 'date', '2024-03-01'),
    expected: NOTHING,
  },
  {
    name: 'setEvidenceDetail of a field that is no detail',
    run: (s) => {
      editDocument(s, 'setEvidenceDetail', 0, 'name', 'x');
      editDocument(s, 'setEvidenceDetail', 0, 'credibility', 'high');
    },
    expected: NOTHING,
    check: (m) => assert.equal(m.evidence[0].credibility, 'medium'),
  },
  {
    name: 'setEvidenceDetail on a missing row',
    run: (s) => editDocument(s, 'setEvidenceDetail', 2, 'code', 'x'),
    expected: NOTHING,
  },
  {
    name: 'cycleFlag',
    run: (s) => editDocument(s, 'cycleFlag', 0),
    expected: TEXT,
    check: (m) => assert.equal(m.evidence[0].flag, 'red'),
  },
  {
    name: 'setHypothesisName to a new text',
    run: (s) => editDocument(s, 'setHypothesisName', 2, 'Insider'),
    expected: TEXT,
    check: (m) => assert.equal(m.hypotheses[2].name, 'Insider'),
  },
  {
    name: 'setHypothesisName to the same text',
    run: (s) => editDocument(s, 'setHypothesisName', 0, 'H1'),
    expected: NOTHING,
  },
  {
    name: 'setHypothesisName on a missing hypothesis',
    run: (s) => editDocument(s, 'setHypothesisName', 3, 'x'),
    expected: NOTHING,
  },
  {
    name: 'setMatrixName to a new text',
    run: (s) => editDocument(s, 'setMatrixName', 'Leak'),
    expected: TEXT,
    check: (m) => assert.equal(m.name, 'Leak'),
  },
  {
    name: 'setMatrixName to the same text',
    run: (s) => editDocument(s, 'setMatrixName', 'M'),
    expected: NOTHING,
  },
  {
    name: 'markReviewed on legacy ratings',
    run: (s) => editDocument(s, 'markReviewed'),
    expected: TEXT,
    check: (m) => assert.equal(m.ratingsQuestion, 'expectedness'),
  },
  {
    name: 'markReviewed when already reviewed',
    setup: (s) => {
      current(s).ratingsQuestion = 'expectedness';
    },
    run: (s) => editDocument(s, 'markReviewed'),
    expected: NOTHING,
  },
  {
    name: 'setColumnWidth to a new width',
    run: (s) => editDocument(s, 'setColumnWidth', 0, 150),
    expected: TEXT,
    check: (m) => assert.equal(m.columns[1].width, '150'),
  },
  {
    name: 'setColumnWidth to the stored width',
    run: (s) => editDocument(s, 'setColumnWidth', 0, 90.4),
    expected: NOTHING,
  },
  {
    name: 'addHypothesis',
    run: (s) => editDocument(s, 'addHypothesis'),
    expected: COLUMNS,
    check: (m) => assert.equal(m.hypotheses.length, 4),
  },
  {
    name: 'removeHypothesis',
    run: (s) => editDocument(s, 'removeHypothesis', 0),
    expected: COLUMNS,
    check: (m) =>
      assert.deepEqual(
        m.hypotheses.map((h) => h.name),
        ['H2', 'H3'],
      ),
  },
  {
    name: 'removeHypothesis of a missing index',
    run: (s) => editDocument(s, 'removeHypothesis', 3),
    expected: NOTHING,
  },
  {
    name: 'addEvidence',
    run: (s) => editDocument(s, 'addEvidence'),
    expected: SCORE_INPUT,
    check: (m) => assert.equal(m.evidence.length, 3),
  },
  {
    name: 'removeEvidence',
    run: (s) => editDocument(s, 'removeEvidence', 0),
    expected: SCORE_INPUT,
    check: (m) =>
      assert.deepEqual(
        m.evidence.map((e) => e.number),
        ['2'],
      ),
  },
  {
    name: 'removeEvidence of a missing index',
    run: (s) => editDocument(s, 'removeEvidence', 2),
    expected: NOTHING,
  },
  {
    name: 'switchMatrix',
    run: (s) => switchMatrix(s, 1),
    expected: SWITCH,
    check: (m, s) => {
      assert.equal(s.activeMatrix, 1);
      assert.equal(m.name, 'B');
    },
  },
  {
    name: 'switchMatrix to the matrix already shown still starts afresh',
    run: (s) => switchMatrix(s, 0),
    expected: SWITCH,
  },
  { name: 'switchMatrix to a missing matrix', run: (s) => switchMatrix(s, 2), expected: NOTHING },
  {
    name: 'duplicateMatrix',
    run: (s) => editDocument(s, 'duplicateMatrix'),
    expected: DUPLICATE,
    check: (m, s) => {
      assert.equal(s.activeMatrix, 1);
      assert.equal(m.name, 'M (copy)');
    },
  },
  {
    name: 'setSort',
    run: (s) => setSort(s, 'date'),
    expected: NOTHING,
    check: (_, s) => assert.equal(s.sort, 'date'),
  },
  {
    name: 'setScheme',
    run: (s) => setScheme(s, 'red-green'),
    expected: NOTHING,
    check: (_, s) => assert.equal(s.scheme, 'red-green'),
  },
  {
    name: 'toggleLegacyWeighted',
    run: (s) => toggleLegacyWeighted(s),
    expected: NOTHING,
    check: (_, s) => assert.equal(s.showLegacyWeighted, true),
  },
  {
    name: 'toggleShowDetails',
    run: (s) => toggleShowDetails(s),
    expected: NOTHING,
    check: (_, s) => assert.equal(s.showDetails, true),
  },
  {
    name: 'toggleRankHypotheses',
    run: (s) => toggleRankHypotheses(s),
    expected: NOTHING,
    check: (_, s) => assert.equal(s.rankHypotheses, true),
  },
  {
    name: 'toggleEnterEvidence',
    run: (s) => toggleEnterEvidence(s),
    expected: NOTHING,
    // Every project is put in with Enter Evidence mode on.
    check: (_, s) => assert.equal(s.enterEvidence, false),
  },
];

test('each operation changes the document and the counters as it should', async (t) => {
  for (const c of cases) {
    await t.test(c.name, () => {
      const state = loaded();
      c.setup?.(state);
      const before = { ...state };
      const projectOp = state.projectOp;
      c.run(state);
      assert.deepEqual(effect(before, state), c.expected);
      assert.equal(state.projectOp, projectOp, 'projectOp belongs to loads');
      c.check?.(current(state), state);
    });
  }
});

test('without a current matrix every document edit does nothing', async (t) => {
  const edits = cases.filter(
    (c) => !['setSort', 'setScheme'].includes(c.name) && !c.name.startsWith('toggle'),
  );
  const empties = {
    'no project': () => new PageState(),
    'a project without matrices': () => {
      const state = new PageState();
      applyProject(state, null, project([]));
      return state;
    },
  };
  for (const [label, make] of Object.entries(empties)) {
    await t.test(label, () => {
      for (const c of edits) {
        const state = make();
        const before = JSON.stringify({ ...state, decisiveFlips: [...state.decisiveFlips] });
        c.run(state);
        assert.equal(
          JSON.stringify({ ...state, decisiveFlips: [...state.decisiveFlips] }),
          before,
          c.name,
        );
      }
    });
  }
});

test('view settings work without a project', () => {
  const state = new PageState();
  toggleEnterEvidence(state);
  toggleRankHypotheses(state);
  toggleLegacyWeighted(state);
  setSort(state, 'flag');
  setScheme(state, 'blue-yellow');
  assert.deepEqual(
    [state.enterEvidence, state.rankHypotheses, state.showLegacyWeighted, state.sort, state.scheme],
    [true, true, true, 'flag', 'blue-yellow'],
  );
});

test('choosing a sort key by a detail shows the details; other keys leave them as they are', () => {
  const state = new PageState();
  for (const key of ['order', 'weight', 'diagnosticity', 'flag']) {
    setSort(state, key);
    assert.equal(state.showDetails, false, key);
  }
  for (const key of ['type', 'date', 'code']) {
    state.showDetails = false;
    setSort(state, key);
    assert.equal(state.showDetails, true, key);
  }
  setSort(state, 'order');
  assert.equal(state.showDetails, true, 'leaving the key does not hide them again');
  applyProject(state, null, project([matrix()]));
  assert.equal(state.showDetails, true, 'a preference carries over a load');
});

// ---- Flags -----------------------------------------------------------------------

test('cycleFlag goes none, red, blue, none and marks every step', () => {
  const state = loaded();
  const start = state.docVersion;
  const seen = [];
  for (let i = 0; i < 3; i += 1) {
    editDocument(state, 'cycleFlag', 0);
    seen.push(current(state).evidence[0].flag);
  }
  assert.deepEqual(seen, ['red', 'blue', 'none']);
  assert.equal(state.docVersion, start + 3);
  // Back at the flag it was opened with, the document is as saved again.
  assert.equal(state.dirty, false);
});

test('cycleFlag turns a flag it does not know into red', () => {
  // Names of Object.prototype members are unknown flags too.
  for (const flag of ['green', 'toString', 'constructor', '__proto__']) {
    const state = loaded();
    current(state).evidence[0].flag = flag;
    editDocument(state, 'cycleFlag', 0);
    assert.equal(current(state).evidence[0].flag, 'red', flag);
  }
});

// ---- Column widths ---------------------------------------------------------------

test('setColumnWidth', async (t) => {
  const widthCases = [
    {
      name: 'no records: one per hypothesis at 80, then the resized one',
      widths: [],
      h: 1,
      px: 111.5,
      expected: ['80', '112', '80'],
      dirty: true,
    },
    {
      name: 'no records and the default width: nothing is created',
      widths: [],
      h: 1,
      px: 80.2,
      expected: [],
      dirty: false,
    },
    {
      name: 'one record per hypothesis: record h',
      widths: ['50', '60', '70'],
      h: 1,
      px: 99,
      expected: ['50', '99', '70'],
      dirty: true,
    },
    {
      name: 'one record more than hypotheses: record h + 1, the label column untouched',
      widths: ['200', '50', '60', '70'],
      h: 0,
      px: 99,
      expected: ['200', '99', '60', '70'],
      dirty: true,
    },
    {
      name: 'two records for three hypotheses: untouched',
      widths: ['50', '60'],
      h: 0,
      px: 99,
      expected: ['50', '60'],
      dirty: false,
    },
    {
      name: 'five records for three hypotheses: untouched',
      widths: ['1', '2', '3', '4', '5'],
      h: 0,
      px: 99,
      expected: ['1', '2', '3', '4', '5'],
      dirty: false,
    },
    {
      name: 'a half rounds upward',
      widths: ['50', '60', '70'],
      h: 2,
      px: 111.5,
      expected: ['50', '60', '112'],
      dirty: true,
    },
    {
      name: 'below a half rounds down',
      widths: ['50', '60', '70'],
      h: 2,
      px: 111.49,
      expected: ['50', '60', '111'],
      dirty: true,
    },
    {
      name: 'the same width after rounding',
      widths: ['50', '60', '70'],
      h: 0,
      px: 49.5,
      expected: ['50', '60', '70'],
      dirty: false,
    },
    { name: 'a missing hypothesis', widths: [], h: 3, px: 99, expected: [], dirty: false },
    {
      name: 'a width that is not a number',
      widths: ['50', '60', '70'],
      h: 0,
      px: Number.NaN,
      expected: ['50', '60', '70'],
      dirty: false,
    },
  ];
  for (const c of widthCases) {
    await t.test(c.name, () => {
      const state = loaded([matrix({ widths: c.widths })]);
      editDocument(state, 'setColumnWidth', c.h, c.px);
      const m = current(state);
      assert.deepEqual(
        m.columns.map((col) => col.width),
        c.expected,
      );
      assert.equal(state.dirty, c.dirty);
      assert.equal(state.revision, 0, 'a width is no input of scoring');
      for (const col of m.columns) assert.deepEqual([col.attributes, col.extra], [[], []]);
    });
  }
});

test("setColumnWidth keeps a record's own attributes and kept elements", () => {
  const m = matrix({ widths: ['50', '60', '70'] });
  m.columns[0].attributes = [['x', '1']];
  m.columns[0].extra = [{ name: 'K', attributes: [], children: [] }];
  const state = loaded([m]);
  editDocument(state, 'setColumnWidth', 0, 75);
  assert.deepEqual(current(state).columns[0], {
    attributes: [['x', '1']],
    width: '75',
    extra: [{ name: 'K', attributes: [], children: [] }],
  });
});

// ---- Hypotheses ------------------------------------------------------------------

test('addHypothesis names the column by the new count and pads every row', () => {
  const state = loaded([matrix({ widths: ['50', '60', '70'] })]);
  editDocument(state, 'setCell', 0, 0, 'expected');
  editDocument(state, 'addHypothesis');
  const m = current(state);
  const { id, ...rest } = m.hypotheses[3];
  assert.deepEqual(rest, { attributes: [], name: 'Hypothesis 4', extra: [] });
  assert.match(id, /^[0-9a-f]{32}$/);
  assert.deepEqual(m.evidence[0].values, ['expected', 'noBearing', 'noBearing', null]);
  assert.deepEqual(m.evidence[1].values, ['noBearing', 'noBearing', 'noBearing', null]);
  assert.deepEqual(state.viewCols, [0, 1, 2, 3]);
});

test('addHypothesis counts columns, not names: two left after a removal gives Hypothesis 3', () => {
  const state = loaded();
  editDocument(state, 'addHypothesis');
  editDocument(state, 'removeHypothesis', 3);
  editDocument(state, 'removeHypothesis', 0);
  editDocument(state, 'addHypothesis');
  assert.deepEqual(
    current(state).hypotheses.map((h) => h.name),
    ['H2', 'H3', 'Hypothesis 3'],
  );
});

test('addHypothesis adds a column record only to a layout the page understands', async (t) => {
  const columnCases = [
    { name: 'n records', widths: ['50', '60', '70'], expected: ['50', '60', '70', '70'] },
    {
      name: 'n + 1 records',
      widths: ['200', '50', '60', '90'],
      expected: ['200', '50', '60', '90', '90'],
    },
    { name: 'no records', widths: [], expected: [] },
    { name: 'another count', widths: ['50', '60'], expected: ['50', '60'] },
  ];
  for (const c of columnCases) {
    await t.test(c.name, () => {
      const state = loaded([matrix({ widths: c.widths })]);
      editDocument(state, 'addHypothesis');
      const columns = current(state).columns;
      assert.deepEqual(
        columns.map((col) => col.width),
        c.expected,
      );
      if (c.expected.length > c.widths.length) {
        assert.deepEqual(columns.at(-1), { attributes: [], width: c.expected.at(-1), extra: [] });
      }
    });
  }
});

test('addHypothesis to a matrix without hypotheses and without records', () => {
  const state = loaded([matrix({ hypotheses: 0, numbers: ['1'] })]);
  editDocument(state, 'addHypothesis');
  const m = current(state);
  assert.deepEqual(
    m.hypotheses.map((h) => h.name),
    ['Hypothesis 1'],
  );
  assert.deepEqual(m.evidence[0].values, [null]);
  assert.deepEqual(m.columns, []);
  assert.deepEqual(state.selection, { evidence: 0, hypothesis: 0 });
});

test('removeHypothesis takes its value from every row and its column record', async (t) => {
  const columnCases = [
    { name: 'n records', widths: ['50', '60', '70'], expected: ['50', '70'] },
    { name: 'n + 1 records', widths: ['200', '50', '60', '70'], expected: ['200', '50', '70'] },
    { name: 'another count', widths: ['50', '60'], expected: ['50', '60'] },
    { name: 'no records', widths: [], expected: [] },
  ];
  for (const c of columnCases) {
    await t.test(c.name, () => {
      const state = loaded([matrix({ widths: c.widths })]);
      editDocument(state, 'setCell', 0, 0, 'veryUnexpected');
      editDocument(state, 'setCell', 0, 2, 'veryExpected');
      editDocument(state, 'removeHypothesis', 1);
      const m = current(state);
      assert.deepEqual(
        m.hypotheses.map((h) => h.name),
        ['H1', 'H3'],
      );
      assert.deepEqual(m.evidence[0].values, ['veryUnexpected', 'veryExpected']);
      assert.deepEqual(m.evidence[1].values, ['noBearing', 'noBearing']);
      assert.deepEqual(
        m.columns.map((col) => col.width),
        c.expected,
      );
      assert.deepEqual(state.viewCols, [0, 1]);
    });
  }
});

// ---- Evidence --------------------------------------------------------------------

test('addEvidence numbers the new row one above the highest number present', async (t) => {
  const numberCases = [
    { numbers: ['1', '7', 'x'], expected: '8' },
    { numbers: [], expected: '1' },
    { numbers: ['x', ''], expected: '1' },
    { numbers: ['-4', '0'], expected: '1' },
    { numbers: [' 12 ', '3'], expected: '13' },
    { numbers: ['0x20', '1e3', 'Infinity', '2'], expected: '3' },
    { numbers: ['2.5'], expected: '3.5' },
  ];
  for (const c of numberCases) {
    await t.test(JSON.stringify(c.numbers), () => {
      const state = loaded([matrix({ numbers: c.numbers })]);
      editDocument(state, 'addEvidence');
      const added = current(state).evidence.at(-1);
      assert.equal(added.number, c.expected);
      assert.equal(added.name, `Evidence ${c.expected}`);
    });
  }
});

test("addEvidence appends a complete row of the matrix's width", () => {
  const state = loaded([matrix({ numbers: ['1', '7', 'x'] })]);
  editDocument(state, 'addEvidence');
  const { id, ...added } = current(state).evidence.at(-1);
  assert.match(id, /^[0-9a-f]{32}$/);
  assert.deepEqual(added, {
    attributes: [],
    number: '8',
    code: '',
    name: 'Evidence 8',
    date: '',
    time: '',
    link: '',
    notes: '',
    type: '',
    credibility: 'medium',
    relevance: 'medium',
    flag: 'none',
    values: [null, null, null],
    extra: [],
  });
});

test('addEvidence raises lastIndex to the new number but never lowers it', async (t) => {
  const lastIndexCases = [
    { lastIndex: '20', expected: '20' },
    { lastIndex: '', expected: '8' },
    { lastIndex: '5', expected: '8' },
    { lastIndex: '8', expected: '8' },
    { lastIndex: 'many', expected: '8' },
    // The larger value is written back as plain decimal text.
    { lastIndex: ' 020', expected: '20' },
    { lastIndex: '+30.0', expected: '30' },
    { lastIndex: '12.5', expected: '12.5' },
    // Digits a double cannot hold exactly stay as written rather than be rounded.
    { lastIndex: '123456789012345678901234567890', expected: '123456789012345678901234567890' },
  ];
  for (const c of lastIndexCases) {
    await t.test(JSON.stringify(c.lastIndex), () => {
      const state = new PageState();
      const p = project([matrix({ numbers: ['1', '7', 'x'] })], c.lastIndex);
      applyProject(state, null, p);
      editDocument(state, 'addEvidence');
      assert.equal(state.project.lastIndex, c.expected);
    });
  }
});

test('removing the highest row leaves lastIndex and gives its number out again', () => {
  const state = loaded([matrix({ numbers: ['1', '2', '3'] })]);
  state.project.lastIndex = '3';
  editDocument(state, 'removeEvidence', 2);
  assert.equal(state.project.lastIndex, '3');
  editDocument(state, 'addEvidence');
  assert.deepEqual(
    current(state).evidence.map((e) => e.number),
    ['1', '2', '3'],
  );
  assert.equal(state.project.lastIndex, '3');
});

test('removeEvidence keeps the stale scores and drops the decisive rows', () => {
  const state = loaded();
  assert.deepEqual([...state.decisiveFlips], [1]);
  editDocument(state, 'removeEvidence', 0);
  assert.equal(state.scores, SCORES);
  assert.equal(state.scoresStale, true);
  assert.equal(state.decisive, null);
  assert.deepEqual([...state.decisiveFlips], []);
});

// ---- Duplicating a matrix --------------------------------------------------------

test('duplicateMatrix inserts the copy right after the current matrix and shows it', () => {
  const state = new PageState();
  applyProject(
    state,
    '/docs/a.ach',
    project([matrix({ name: 'A' }), matrix({ name: 'Base' }), matrix({ name: 'C' })]),
  );
  switchMatrix(state, 1);
  assert.ok(applyScores(state, scoreTicket(state), SCORES));
  const generation = state.generation;
  editDocument(state, 'duplicateMatrix');
  assert.deepEqual(
    state.project.matrices.map((m) => m.name),
    ['A', 'Base', 'Base (copy)', 'C'],
  );
  assert.equal(state.activeMatrix, 2);
  assert.equal(state.generation, generation + 1);
  assert.equal(state.dirty, true);
  assert.equal(state.scores, null, 'fresh scores pending');
  assert.deepEqual(state.selection, { evidence: 0, hypothesis: 0 });
});

test('duplicateMatrix copies every field deeply', () => {
  const original = matrix({
    name: 'Base',
    widths: ['200', '50', '60', '70'],
    sort: '3',
    colorScheme: '2',
    customColors: { name: 'CUSTOM-COLORS', attributes: [['a', 'b']], children: [{ text: 'x' }] },
    ratingsQuestion: 'expectedness',
    veradinAttributes: [['v', '1']],
    veradinExtra: [{ name: 'FUTURE', attributes: [], children: [] }],
    extra: [
      {
        name: 'OTHER',
        attributes: [],
        children: [{ element: { name: 'I', attributes: [], children: [] } }],
      },
    ],
  });
  original.evidence[0].extra = [{ name: 'E-EXTRA', attributes: [], children: [] }];
  const state = loaded([original]);
  editDocument(state, 'duplicateMatrix');
  const [first, copy] = state.project.matrices;
  assert.deepEqual({ ...copy, name: first.name }, first);
  assert.equal(copy.name, 'Base (copy)');
  assert.equal(first.name, 'Base');

  // Editing the copy leaves the original alone, down to the kept elements.
  editDocument(state, 'setCell', 0, 0, 'veryExpected');
  editDocument(state, 'setColumnWidth', 0, 10);
  copy.customColors.children[0].text = 'changed';
  copy.extra[0].children[0].element.name = 'changed';
  copy.evidence[0].extra.push({ name: 'N', attributes: [], children: [] });
  copy.attributes[0][1] = 'changed';
  assert.equal(first.evidence[0].values[0], 'noBearing');
  assert.equal(first.columns[1].width, '50');
  assert.equal(first.customColors.children[0].text, 'x');
  assert.equal(first.extra[0].children[0].element.name, 'I');
  assert.equal(first.evidence[0].extra.length, 1);
  assert.deepEqual(first.attributes, [['id', 'Base']]);
});

test('duplicating the last matrix appends the copy', () => {
  const state = loaded();
  switchMatrix(state, 1);
  editDocument(state, 'duplicateMatrix');
  assert.deepEqual(
    state.project.matrices.map((m) => m.name),
    ['M', 'B', 'B (copy)'],
  );
  assert.equal(state.activeMatrix, 2);
});
