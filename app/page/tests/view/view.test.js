import test from 'node:test';
import assert from 'node:assert/strict';

import * as ops from '../../model/state.js';
import {
  PageState,
  applyProject,
  applyDecisive,
  applyRobustness,
  applyScores,
  applySources,
  decisiveTicket,
  robustnessTicket,
  scoreTicket,
  sourcesTicket,
} from '../../model/state.js';
import { commitFocusedField, renderView } from '../../view/view.js';
import {
  evidenceRecord,
  mainPage,
  matrixRecord as matrix,
  projectRecord,
  editDocument,
} from '../fixtures.js';

// ---- Fixtures ---------------------------------------------------------------------

function row(number, values, fields = {}) {
  return evidenceRecord(number, { values, ...fields });
}

// Three hypotheses, three rows; the second matrix exists to switch to.
function project() {
  return projectRecord(
    [
      matrix(
        'Border',
        ['Attack', 'Bluff', 'Exercise'],
        [
          row('1', ['veryUnexpected', 'expected', null], { notes: 'check the date', flag: 'red' }),
          row('2', ['noBearing', 'veryExpected', 'unexpected'], { credibility: 'high' }),
          row('7', [null, null, 'expected'], { flag: 'blue' }),
        ],
      ),
      matrix('Second', ['Only'], [row('1', ['expected'])]),
    ],
    { lastIndex: '3' },
  );
}

const SCORES = {
  absolute: [-20, -5, -10],
  relative: [-15.04, 0, -5.25],
  legacy: [2, 0, 1],
  legacyWeighted: [2.5, 0, 1],
  diagnosticity: [1, 3, 2],
  order: [1, 2, 0],
  disagreement: [false, false, true],
};

function page() {
  const window = mainPage();
  const doc = window.document;
  return { window, doc, root: doc.getElementById('app') };
}

// Handlers that do what the controller's do (state operation, then render) and record
// every call. Only the commit paths need the re-render; the rest just record.
function controller(root, state) {
  const calls = [];
  const render = (options) => renderView(root, state, handlers, options);
  const edit =
    (name, fn) =>
    (...args) => {
      calls.push([name, ...args]);
      fn(...args);
      render();
    };
  const handlers = {
    setHypothesisName: edit('setHypothesisName', (h, t) =>
      editDocument(state, 'setHypothesisName', h, t),
    ),
    setEvidenceName: edit('setEvidenceName', (e, t) =>
      editDocument(state, 'setEvidenceName', e, t),
    ),
    setMatrixName: edit('setMatrixName', (t) => editDocument(state, 'setMatrixName', t)),
    setEvidenceNotes: edit('setEvidenceNotes', (e, t) =>
      editDocument(state, 'setEvidenceNotes', e, t),
    ),
    setEvidenceDetail: edit('setEvidenceDetail', (e, f, t) =>
      editDocument(state, 'setEvidenceDetail', e, f, t),
    ),
    removeHypothesis: edit('removeHypothesis', (h) => editDocument(state, 'removeHypothesis', h)),
    switchMatrix: edit('switchMatrix', (i) => ops.switchMatrix(state, i)),
    setCell: edit('setCell', (e, h, r) => editDocument(state, 'setCell', e, h, r)),
    openCell(e, h) {
      calls.push(['openCell', e, h]);
      state.selection = { evidence: e, hypothesis: h };
      render({ focusSelection: true });
    },
  };
  for (const name of [
    'dismissError',
    'duplicateMatrix',
    'addEvidence',
    'addHypothesis',
    'toggleEnterEvidence',
    'toggleRankHypotheses',
    'requestDecisive',
    'requestRobustness',
    'requestSources',
    'selectSource',
    'markReviewed',
    'removeEvidence',
    'cycleFlag',
    'setGrade',
    'setSort',
    'setScheme',
    'setColumnWidth',
  ]) {
    handlers[name] = (...args) => calls.push([name, ...args]);
  }
  return { calls, handlers, render };
}

function opened({ scores = null, enterEvidence = false } = {}) {
  const { window, doc, root } = page();
  const state = new PageState();
  applyProject(state, null, project());
  state.enterEvidence = enterEvidence;
  if (scores) applyScores(state, scoreTicket(state), scores);
  const ctl = controller(root, state);
  ctl.render();
  return { window, doc, root, state, ...ctl };
}

const byKey = (root, key) => root.querySelector(`[data-key="${key}"]`);
const texts = (nodes) => [...nodes].map((n) => n.textContent);

function type(doc, field, text, caret) {
  field.focus();
  field.value = text;
  field.setSelectionRange(caret, caret);
  assert.equal(doc.activeElement, field);
}

function mouse(doc, node, kind, init = {}) {
  const event = new doc.defaultView.MouseEvent(kind, {
    bubbles: true,
    cancelable: true,
    button: 0,
    ...init,
  });
  node.dispatchEvent(event);
  return event;
}

// ---- What is drawn ------------------------------------------------------------------

test('before anything is loaded the page shows the empty state with the matrix controls disabled', () => {
  const { doc, root } = page();
  const state = new PageState();
  renderView(root, state, {});
  const disabled = (key) => byKey(root, key).disabled;
  for (const key of [
    'matrix-select',
    'matrix-name',
    'duplicate-matrix',
    'add-evidence',
    'add-hypothesis',
    'sort-select',
    'rank-hypotheses',
    'decisive-btn',
    'robustness-btn',
  ]) {
    assert.equal(disabled(key), true, key);
  }
  assert.equal(disabled('enter-evidence'), false);
  assert.equal(disabled('scheme-select'), false);
  // Every toolbar control has a name for assistive technology, not only a tooltip.
  for (const control of root.querySelectorAll('.toolbar select, .toolbar input')) {
    assert.ok(control.getAttribute('aria-label'), control.dataset.key);
  }
  assert.equal(root.querySelector('.file-name').textContent, 'untitled.achz');
  assert.equal(root.querySelector('.file-name').title, 'untitled.achz');
  assert.deepEqual(texts(root.querySelectorAll('.empty-state p')), [
    'This project has no matrix.',
    'Use File → New to start one, or File → Open to load an .ach or .achz file.',
  ]);
  assert.equal(root.querySelector('table'), null);
  assert.equal(state.renderedGeneration, 0);
  // The toolbar's groups in order, each labelled by its caption.
  assert.deepEqual(
    [...root.querySelectorAll('.tb-group')].map((g) => [
      g.dataset.area,
      g.getAttribute('aria-label'),
    ]),
    [
      ['matrix', 'Matrix'],
      ['add', 'Add'],
      ['mode', 'Mode'],
      ['scores', 'Scores'],
      ['colours', 'Colours'],
    ],
  );
  assert.equal(doc.body.dataset.scheme, 'safe');
});

test('the file name shows the base name, a bullet while dirty, and the full path as tooltip', () => {
  const cases = [
    [null, false, 'untitled.achz', 'untitled.achz'],
    [null, true, 'untitled.achz •', 'untitled.achz'],
    ['/docs/case.ach', true, 'case.ach •', '/docs/case.ach'],
    ['C:\\docs\\case.achz', false, 'case.achz', 'C:\\docs\\case.achz'],
  ];
  for (const [path, dirty, text, title] of cases) {
    const { root } = page();
    const state = new PageState();
    applyProject(state, path, project());
    state.dirty = dirty;
    renderView(root, state, {});
    const name = root.querySelector('.file-name');
    assert.deepEqual([name.textContent, name.title], [text, title], `${path} ${dirty}`);
  }
});

test('the matrix shows rows, cells, grades, flags and the score foot from the state', () => {
  const { root, state, render } = opened({ scores: SCORES });
  state.sort = 'diagnosticity';
  state.rankHypotheses = true;
  editDocument(state, 'setColumnWidth', 2, 111.5);
  state.selection = { evidence: 1, hypothesis: 0 };
  render();

  const table = root.querySelector('table.matrix');
  assert.equal(table.getAttribute('role'), 'grid');
  // Columns ranked by the result, rows by diagnosticity, both as entry indices.
  assert.deepEqual(
    [...root.querySelectorAll('tr.head-row th[data-hypothesis]')].map(
      (th) => th.dataset.hypothesis,
    ),
    ['1', '2', '0'],
  );
  assert.equal(root.querySelector('th[data-hypothesis="2"]').style.width, '112px');
  assert.deepEqual(
    [...root.querySelectorAll('tbody tr')].map((tr) => tr.dataset.evidence),
    ['1', '2', '0'],
  );
  assert.deepEqual(
    [...root.querySelectorAll('.group-row th')].map((th) => [th.textContent, th.colSpan]),
    [
      ['', 1],
      ['Hypotheses', 3],
      ['Evidence quality', 3],
      ['', 1],
    ],
  );

  const first = root.querySelector('tbody tr[data-evidence="0"]');
  assert.equal(first.querySelector('.ev-number').textContent, 'E1');
  assert.equal(byKey(root, 'ev-name:0').title, 'check the date');
  assert.deepEqual(
    [...first.querySelectorAll('td.cell')].map((td) => [
      td.dataset.key,
      td.textContent,
      td.className,
    ]),
    [
      ['cell:0:1', '+', 'cell v-expected'],
      ['cell:0:2', 'NA', 'cell v-na'],
      ['cell:0:0', '--', 'cell v-veryUnexpected'],
    ],
  );
  assert.equal(byKey(root, 'cell:1:0').className, 'cell v-noBearing selected');
  // The matrix is one tab stop: the selected cell's control, named as it is spoken.
  assert.deepEqual(
    [...root.querySelectorAll('td.cell, td.cell .cell-item')]
      .filter((node) => node.tabIndex === 0)
      .map((node) => [node.closest('td').dataset.key, node.getAttribute('aria-label')]),
    [['cell:1:0', 'Attack, E2 Row 2, No bearing (3)']],
  );
  assert.equal(byKey(root, 'cred:1').value, 'high');
  assert.deepEqual(
    ['flag:0', 'flag:1', 'flag:2'].map((k) => byKey(root, k).textContent),
    ['R', '·', 'B'],
  );
  assert.equal(byKey(root, 'hyp-remove:0').title, 'Remove hypothesis');
  assert.equal(byKey(root, 'ev-remove:0').title, 'Remove evidence');

  const foot = [...root.querySelectorAll('tfoot tr')];
  assert.deepEqual(
    foot.map((tr) => tr.className),
    ['score-db', 'score-legacy'],
  );
  assert.deepEqual(
    foot.map((tr) => texts(tr.children)),
    [
      ['Weight of evidence', '0.0 dB', '-5.3 dB', '-15.0 dB', '', '', '', ''],
      ['Inconsistency Score', '0', '1', '2', '', '', '', ''],
    ],
  );
  const disagree = [...root.querySelectorAll('tfoot td.disagree')];
  assert.deepEqual(
    disagree.map((td) => td.dataset.hypothesis),
    ['2', '2'],
  );
  assert.equal(
    disagree[0].title,
    'The count and the weight of evidence disagree here. Look at the evidence that decides the lead.',
  );
  assert.ok(root.querySelector('p.db-explanation'));
  assert.equal(root.querySelector('.mode-strip'), null);

  // The weighted row on request, and every score row muted while stale.
  state.showLegacyWeighted = true;
  editDocument(state, 'setCell', 0, 0, 'unexpected');
  render();
  assert.deepEqual(
    [...root.querySelectorAll('tfoot tr')].map((tr) => tr.className),
    ['score-db stale', 'score-legacy stale', 'score-legacy-weighted stale'],
  );
  assert.equal(root.querySelector('tr.score-legacy-weighted td').textContent, '0');
});

test('Enter Evidence mode hides the foot, the explanation, the decisive panel and flip marks', () => {
  const { root, state, render } = opened({ scores: SCORES });
  state.sort = 'flag';
  applyDecisive(state, decisiveTicket(state), {
    rows: [{ row: 0, leader: 0, margin: 1, flips: true }],
    all: [{ row: 0, flips: true }],
    smallestMargin: null,
  });
  render();
  assert.ok(root.querySelector('tr.flip[data-evidence="0"]'));
  assert.ok(root.querySelector('aside.decisive'));
  assert.equal(byKey(root, 'decisive-btn').getAttribute('aria-pressed'), 'true');

  state.enterEvidence = true;
  render();
  for (const selector of ['tfoot', 'p.db-explanation', 'aside.decisive', 'tr.flip']) {
    assert.equal(root.querySelector(selector), null, selector);
  }
  assert.equal(
    root.querySelector('.mode-strip[role="status"]').textContent,
    'Enter Evidence mode: scores are hidden and rows are in entry order while you rate.',
  );
  assert.equal(byKey(root, 'enter-evidence').textContent, 'Show scores');
  assert.equal(byKey(root, 'decisive-btn').getAttribute('aria-pressed'), 'false');
  // The sort control shows entry order and is disabled; the rows stand in entry order.
  assert.equal(byKey(root, 'sort-select').value, 'order');
  assert.equal(byKey(root, 'sort-select').disabled, true);
  assert.deepEqual(
    [...root.querySelectorAll('tbody tr')].map((tr) => tr.dataset.evidence),
    ['0', '1', '2'],
  );
});

// Bluff leads; Exercise would lead were row 1 very unexpected under Bluff and row 2 very
// expected under Exercise; Attack cannot be put ahead.
const ROBUSTNESS = {
  leader: 1,
  challengers: [
    {
      hypothesis: 2,
      behindDb: 5.25,
      ratingsToOvertake: 2,
      changes: [
        { evidence: 1, hypothesis: 1, from: 'veryExpected', to: 'veryUnexpected' },
        { evidence: 2, hypothesis: 2, from: 'expected', to: 'veryExpected' },
      ],
    },
    { hypothesis: 0, behindDb: 15.04, ratingsToOvertake: null, changes: [] },
  ],
};

const outlined = (root) =>
  [...root.querySelectorAll('td.lead-rests-on')].map((td) => td.dataset.key);

test('the robustness button follows the decisive one; its panel follows the decisive panel', () => {
  const { root, state, render } = opened({ scores: SCORES });
  const scoresGroup = root.querySelector('[data-area="scores"]');
  assert.deepEqual(
    [...scoresGroup.querySelectorAll('button')].map((b) => [
      b.dataset.key,
      b.textContent,
      b.disabled,
    ]),
    [
      ['rank-hypotheses', 'Rank hypotheses by weight', false],
      ['decisive-btn', 'Which evidence is decisive?', false],
      ['robustness-btn', 'How solid is the lead?', false],
      ['watch-btn', 'What would change the picture?', false],
      ['sources-btn', 'Which sources does the lead rest on?', false],
    ],
  );
  assert.equal(byKey(root, 'robustness-btn').getAttribute('aria-pressed'), 'false');
  assert.equal(outlined(root).length, 0);

  applyDecisive(state, decisiveTicket(state), { rows: [], all: [], smallestMargin: null });
  applyRobustness(state, robustnessTicket(state), ROBUSTNESS);
  render();
  assert.equal(byKey(root, 'robustness-btn').getAttribute('aria-pressed'), 'true');
  const panel = root.querySelector('aside.robustness-panel');
  assert.equal(panel.previousElementSibling, root.querySelector('aside.decisive'));
  assert.equal(panel.getAttribute('aria-label'), 'How solid is the lead?');
  assert.equal(panel.querySelector('h2').textContent, 'How solid is the lead?');
  assert.deepEqual(
    [...panel.querySelectorAll('.robustness-line, .robustness-change')].map((n) => [
      n.localName,
      n.className,
      n.firstChild.textContent,
    ]),
    [
      [
        'p',
        'robustness-line',
        'Bluff leads; 2 ratings would have to be different for another hypothesis to lead.',
      ],
      ['li', 'robustness-line', 'Exercise: 2 ratings, 5.3 dB behind'],
      ['li', 'robustness-change', 'Row 2 under Bluff: ++ → --'],
      ['li', 'robustness-change', 'Row 7 under Exercise: + → ++'],
      ['li', 'robustness-line', 'Attack: no change of ratings alone, 15.0 dB behind'],
    ],
  );
  // The first challenger's cells are outlined, and only they.
  assert.deepEqual(outlined(root), ['cell:1:1', 'cell:2:2']);

  // Hidden, not forgotten, in Enter Evidence mode.
  state.enterEvidence = true;
  render();
  assert.equal(root.querySelector('aside.robustness-panel'), null);
  assert.deepEqual(outlined(root), []);
  assert.equal(byKey(root, 'robustness-btn').disabled, true);
  assert.equal(byKey(root, 'robustness-btn').getAttribute('aria-pressed'), 'false');
  state.enterEvidence = false;
  render();
  assert.ok(root.querySelector('aside.robustness-panel'));
  assert.deepEqual(outlined(root), ['cell:1:1', 'cell:2:2']);
});

test('the sources panel follows the others; its lines are buttons, and the chosen rows are marked', () => {
  const { root, state, render, calls } = opened({ scores: SCORES });
  assert.equal(byKey(root, 'sources-btn').getAttribute('aria-pressed'), 'false');
  byKey(root, 'sources-btn').click();
  assert.deepEqual(calls.at(-1), ['requestSources']);

  applyRobustness(state, robustnessTicket(state), ROBUSTNESS);
  applySources(state, sourcesTicket(state), {
    leader: 1,
    sharedRows: 2,
    sharedSources: 1,
    countedOnce: { leader: 1, marginDb: 3.5 },
    sources: [
      {
        source: 'https://a.example',
        evidence: [0, 2],
        leader: 2,
        marginDb: 0.4,
        changesLeader: true,
      },
      { source: '', evidence: [1], leader: 1, marginDb: 2.2, changesLeader: false },
    ],
  });
  const rowOne = root.querySelector('tr[data-evidence="0"]');
  render();
  assert.equal(byKey(root, 'sources-btn').getAttribute('aria-pressed'), 'true');
  const panel = root.querySelector('aside.sources-panel');
  assert.equal(panel.previousElementSibling, root.querySelector('aside.robustness-panel'));
  assert.equal(panel.getAttribute('aria-label'), 'Which sources does the lead rest on?');
  assert.equal(panel.querySelector('h2').textContent, 'Which sources does the lead rest on?');
  assert.deepEqual(
    [...panel.querySelectorAll('.sources-line')].map((n) => [
      n.localName,
      n.dataset.key ?? null,
      n.textContent,
    ]),
    [
      ['p', null, '2 rows come from 1 shared source; counted once each, Bluff leads by 3.5 dB.'],
      [
        'button',
        'source-line:0',
        'Without https://a.example (2 rows), Exercise leads by 0.4 dB. (changes the leader)',
      ],
      ['button', 'source-line:1', 'Without E2, Bluff leads by 2.2 dB.'],
    ],
  );
  assert.equal(byKey(root, 'source-line:0').title, 'E1 Row 1\nE7 Row 7');

  // A click on a line asks for its rows; the rows chosen are marked (a row on screen is
  // drawn again for it) and the selection moves to the first, in the column it was in.
  byKey(root, 'source-line:1').click();
  assert.deepEqual(calls.at(-1), ['selectSource', 1]);
  state.selection = { evidence: 1, hypothesis: 1 };
  ops.selectSourceRows(state, 0);
  render();
  assert.equal(root.querySelector('tr[data-evidence="0"]') === rowOne, false, 'drawn anew');
  const marked = (node) =>
    [...node.querySelectorAll('tr.source-picked')].map((tr) => [
      tr.dataset.evidence,
      tr.getAttribute('aria-selected'),
    ]);
  assert.deepEqual(marked(root), [
    ['0', 'true'],
    ['2', 'true'],
  ]);
  assert.deepEqual(state.selection, { evidence: 0, hypothesis: 1 });
  assert.equal(root.querySelector('td.cell.selected').dataset.key, 'cell:0:1');

  // Hidden, marks and all, in Enter Evidence mode.
  state.enterEvidence = true;
  render();
  assert.equal(root.querySelector('aside.sources-panel'), null);
  assert.deepEqual(marked(root), []);
  assert.equal(byKey(root, 'sources-btn').disabled, true);
  state.enterEvidence = false;
  render();
  assert.deepEqual(marked(root).length, 2);
});

test('the outline comes and goes on rows kept from the last render, as on rows built afresh', () => {
  const { root, state, render, handlers } = opened({ scores: SCORES });
  const rowOne = root.querySelector('tr[data-evidence="1"]');
  state.selection = { evidence: 1, hypothesis: 1 };
  applyRobustness(state, robustnessTicket(state), ROBUSTNESS);
  render();
  assert.equal(root.querySelector('tr[data-evidence="1"]'), rowOne, 'the row is kept');
  assert.equal(byKey(root, 'cell:1:1').className, 'cell v-veryExpected selected lead-rests-on');
  assert.deepEqual(outlined(root), ['cell:1:1', 'cell:2:2']);

  // A fresh build draws the same classes.
  const fresh = page();
  renderView(fresh.root, state, handlers);
  assert.equal(
    byKey(fresh.root, 'cell:1:1').className,
    'cell v-veryExpected selected lead-rests-on',
  );
  assert.deepEqual(outlined(fresh.root), ['cell:1:1', 'cell:2:2']);

  // A rating changed: the panel and every outline go.
  handlers.setCell(0, 0, 'expected');
  assert.equal(root.querySelector('aside.robustness-panel'), null);
  assert.deepEqual(outlined(root), []);
  assert.equal(byKey(root, 'robustness-btn').getAttribute('aria-pressed'), 'false');
});

test('decisive lines name rows by number and leaders by name, and fall back when they name nothing', () => {
  const cases = [
    [
      {
        rows: [
          { row: 2, leader: 0, margin: 1.04, flips: true },
          { row: 9, leader: 7, margin: -0.04, flips: false },
        ],
      },
      ['li', 'Without E7, Attack leads by 1.0 dB. (changes the leader)', 'Row 7'],
      ['li', 'Without E10,  leads by 0.0 dB.', ''],
    ],
    [
      { rows: [], smallestMargin: null },
      ['p', 'No single row changes the leading hypothesis.', ''],
    ],
    [
      { rows: [], smallestMargin: [2, 4.25] },
      [
        'p',
        'No single row changes the leading hypothesis. Smallest margin after removing E7: 4.3 dB.',
        '',
      ],
    ],
  ];
  for (const [result, ...lines] of cases) {
    const { root, state, render } = opened({ scores: SCORES });
    applyDecisive(state, decisiveTicket(state), { all: [], ...result });
    render();
    const panel = root.querySelector('aside.decisive');
    assert.equal(panel.getAttribute('aria-label'), 'Which evidence is decisive?');
    assert.equal(panel.querySelector('h2').textContent, 'Which evidence is decisive?');
    assert.deepEqual(
      [...panel.querySelectorAll('.decisive-line')].map((n) => [
        n.localName,
        n.textContent,
        n.title,
      ]),
      lines,
    );
  }
});

test('a legacy consistency matrix shows the import banner and underlines every rating cell', () => {
  const { root, state, render } = opened();
  state.project.matrices[0].ratingsQuestion = 'legacyConsistency';
  render();
  assert.match(
    root.querySelector('.import-banner .banner-text').textContent,
    /^These ratings were entered as/,
  );
  assert.equal(root.querySelectorAll('td.cell.unreviewed').length, 9);
  editDocument(state, 'markReviewed');
  render();
  assert.equal(root.querySelector('.import-banner'), null);
  assert.equal(root.querySelectorAll('td.cell.unreviewed').length, 0);
});

test('the legend lists every rating with its swatch, symbol and label', () => {
  const { root } = opened();
  const items = [...root.querySelectorAll('.legend[role="list"] .legend-item[role="listitem"]')];
  assert.deepEqual(
    items.map((item) => [item.firstChild.className, item.textContent]),
    [
      ['swatch v-veryUnexpected', '--  Very unexpected (1)'],
      ['swatch v-unexpected', '-  Unexpected (2)'],
      ['swatch v-noBearing', '0  No bearing (3)'],
      ['swatch v-expected', '+  Expected (4)'],
      ['swatch v-veryExpected', '++  Very expected (5)'],
      ['swatch v-na', 'NA  Not applicable (N)'],
    ],
  );
});

test('hostile texts in names, notes, paths and messages are shown as text and never parsed', () => {
  const hostile = [
    '<img src=x onerror="globalThis.pwned=1">',
    '<script>globalThis.pwned=1</script>',
    '\u202Egnp.exe',
    'tab\tnul\u0000bell\u0007',
    'x'.repeat(20000),
  ];
  const { doc, root, state, render } = opened({ scores: SCORES });
  const m = state.project.matrices[0];
  m.name = hostile[0];
  m.hypotheses.forEach((h, i) => {
    h.name = hostile[i];
  });
  m.evidence.forEach((e, i) => {
    e.name = hostile[i + 1];
    e.notes = hostile[i];
    e.number = hostile[1];
  });
  state.path = `/tmp/${hostile[2]}`;
  state.error = hostile[0];
  applyDecisive(state, decisiveTicket(state), {
    rows: [{ row: 0, leader: 1, margin: 2, flips: false }],
    all: [],
  });
  render();
  assert.equal(root.querySelectorAll('img, script').length, 0);
  assert.equal(doc.defaultView.pwned, undefined);
  assert.equal(byKey(root, 'matrix-name').value, hostile[0]);
  assert.deepEqual(
    [0, 1, 2].map((h) => byKey(root, `hyp-name:${h}`).value),
    hostile.slice(0, 3),
  );
  assert.equal(byKey(root, 'hyp-name:2').dir, 'auto');
  assert.equal(byKey(root, 'ev-name:0').title, hostile[0]);
  assert.equal(root.querySelector('.ev-number').textContent, `E${hostile[1]}`);
  assert.equal(root.querySelector('.error-text').textContent, hostile[0]);
  assert.equal(root.querySelector('.file-name').textContent, hostile[2]);
  assert.equal(byKey(root, 'matrix-select').options[0].textContent, hostile[0]);
  assert.equal(
    root.querySelector('li.decisive-line').textContent,
    `Without E${hostile[1]}, ${hostile[1]} leads by 2.0 dB.`,
  );
});

test('the error bar shows the message with a Dismiss button that calls dismissError', () => {
  const { doc, root, state, render, calls } = opened();
  state.error = 'load_project: /x.ach: i/o error: gone';
  render();
  const bar = root.querySelector('.ui > .error-bar:first-child');
  assert.equal(bar.getAttribute('role'), 'alert');
  assert.equal(
    bar.querySelector('.error-text').textContent,
    'load_project: /x.ach: i/o error: gone',
  );
  const dismiss = byKey(root, 'error-dismiss');
  assert.equal(mouse(doc, dismiss, 'mousedown').defaultPrevented, true);
  mouse(doc, dismiss, 'click', { detail: 1 });
  assert.deepEqual(calls, [['dismissError']]);
});

// ---- Decisive focus, caret and scroll across rebuilds ----------------------------------

test('a rebuild keeps a half-typed evidence name in its field, uncommitted, with focus and caret', () => {
  const { doc, root, state, render, calls } = opened();
  const before = state.project.matrices[0].evidence[1].name;
  type(doc, byKey(root, 'ev-name:1'), 'Troop movem', 5);
  // A rebuild from elsewhere, such as an arriving score result.
  applyScores(state, scoreTicket(state), SCORES);
  render();
  const field = byKey(root, 'ev-name:1');
  assert.equal(doc.activeElement, field);
  assert.equal(field.value, 'Troop movem');
  assert.deepEqual([field.selectionStart, field.selectionEnd], [5, 5]);
  // The typing is not a step of its own: the document waits for the user to end it.
  assert.equal(state.project.matrices[0].evidence[1].name, before);
  assert.deepEqual(calls, []);
});

test('a typed hypothesis name survives a click on a rating cell, which takes the focus', () => {
  const { doc, root, state, calls } = opened();
  type(doc, byKey(root, 'hyp-name:2'), 'Exercise only', 13);
  const press = mouse(doc, byKey(root, 'cell:2:0'), 'mousedown');
  assert.equal(press.defaultPrevented, true);
  assert.equal(state.project.matrices[0].hypotheses[2].name, 'Exercise only');
  assert.deepEqual(
    calls.map((c) => c[0]),
    ['setHypothesisName', 'openCell'],
  );
  assert.equal(doc.activeElement.closest('td'), byKey(root, 'cell:2:0'));
  assert.equal(byKey(root, 'cell:2:0').querySelector('.cell-item').tabIndex, 0);
});

test('a name being typed is committed before a remove button acts on the indices', () => {
  const { doc, root, state, calls } = opened();
  type(doc, byKey(root, 'hyp-name:2'), 'Renamed', 7);
  const remove = byKey(root, 'hyp-remove:0');
  assert.equal(mouse(doc, remove, 'mousedown').defaultPrevented, true);
  mouse(doc, remove, 'click', { detail: 1 });
  assert.deepEqual(calls, [
    ['setHypothesisName', 2, 'Renamed'],
    ['removeHypothesis', 0],
  ]);
  assert.deepEqual(
    state.project.matrices[0].hypotheses.map((h) => h.name),
    ['Bluff', 'Renamed'],
  );
});

test('the matrix keeps its scroll position on an edit and starts at the top left after a switch', () => {
  const { root, state, handlers } = opened();
  const wrap = () => root.querySelector('.matrix-wrap');
  wrap().scrollTop = 120;
  wrap().scrollLeft = 30;
  handlers.setCell(0, 0, 'expected');
  assert.deepEqual([wrap().scrollTop, wrap().scrollLeft], [120, 30]);
  handlers.switchMatrix(1);
  assert.deepEqual([wrap().scrollTop, wrap().scrollLeft], [0, 0]);
  assert.equal(state.renderedGeneration, state.generation);
});

test('focus without a key that still exists stays where the rebuild put it', () => {
  const { doc, root, handlers } = opened();
  byKey(root, 'hyp-name:2').focus();
  handlers.removeHypothesis(2);
  assert.equal(byKey(root, 'hyp-name:2'), null);
  assert.notEqual(doc.activeElement?.getAttribute?.('data-key'), 'hyp-name:2');
});

test('a field drawn for another matrix is not committed into the one now shown', () => {
  const { doc, root, state, calls, handlers } = opened();
  type(doc, byKey(root, 'hyp-name:0'), 'Typed for Border', 3);
  ops.switchMatrix(state, 1);
  commitFocusedField(state, handlers, doc);
  assert.equal(state.project.matrices[1].hypotheses[0].name, 'Only');
  assert.deepEqual(calls, []);
});

test('commitFocusedField commits each kind of field only when its text differs', () => {
  const cases = [
    ['matrix-name', 'Border', []],
    ['matrix-name', 'Border 2', [['setMatrixName', 'Border 2']]],
    ['hyp-name:1', 'Bluff', []],
    ['hyp-name:1', 'Feint', [['setHypothesisName', 1, 'Feint']]],
    ['hyp-name:01', 'Feint', []],
    ['hyp-name:9', 'Feint', []],
    ['ev-name:2', 'Row 7b', [['setEvidenceName', 2, 'Row 7b']]],
    ['panel-notes:0', 'new note', [['setEvidenceNotes', 0, 'new note']]],
    ['panel-notes:0', 'check the date', []],
    ['ev-date:1', '2024-03-02', [['setEvidenceDetail', 1, 'date', '2024-03-02']]],
    ['ev-code:1', '', []],
    [
      'panel-link:2',
      'https://example.org',
      [['setEvidenceDetail', 2, 'link', 'https://example.org']],
    ],
    ['panel-time:0', '', []],
    ['sort-select', 'weight', []],
  ];
  for (const [key, value, expected] of cases) {
    const { doc, root, state, calls, handlers } = opened();
    const field = doc.createElement(key.startsWith('panel-notes') ? 'textarea' : 'input');
    field.setAttribute('data-key', key);
    root.append(field);
    field.focus();
    field.value = value;
    commitFocusedField(state, handlers, doc);
    assert.deepEqual(calls, expected, `${key} = ${value}`);
  }
});

test('Show Evidence Details adds Code, Date and Type before Credibility; hidden, the table is as before', () => {
  const { root, state, render } = opened({ scores: SCORES });
  const before = root.querySelector('table.matrix thead').outerHTML;
  editDocument(state, 'setEvidenceDetail', 0, 'code', 'E1');
  editDocument(state, 'setEvidenceDetail', 0, 'date', '2024-03-01');
  editDocument(state, 'setEvidenceDetail', 0, 'type', 'OBSERVATION');
  render();
  assert.equal(
    root.querySelector('table.matrix thead').outerHTML,
    before,
    'hidden: the head is unchanged',
  );
  assert.equal(root.querySelector('td.detail'), null);

  state.showDetails = true;
  render();
  assert.deepEqual(
    [...root.querySelectorAll('.group-row th')].map((th) => [th.textContent, th.colSpan]),
    [
      ['', 1],
      ['Hypotheses', 3],
      ['Details', 3],
      ['Evidence quality', 3],
      ['', 1],
    ],
  );
  assert.deepEqual(texts(root.querySelectorAll('.head-row th:not([data-hypothesis])')), [
    'Evidence',
    'Code',
    'Date',
    'Type',
    'Credibility',
    'Relevance',
    'Flag',
    '',
  ]);
  const first = root.querySelector('tbody tr[data-evidence="0"]');
  assert.deepEqual(
    [...first.children].slice(4).map((td) => td.className),
    ['detail', 'detail', 'detail', 'grade', 'grade', 'flag', ''],
  );
  assert.deepEqual(
    ['ev-code:0', 'ev-date:0', 'ev-type:0'].map((key) => [
      byKey(root, key).value,
      byKey(root, key).getAttribute('aria-label'),
    ]),
    [
      ['E1', 'Code of E1'],
      ['2024-03-01', 'Date of E1'],
      ['OBSERVATION', 'Type of E1'],
    ],
  );
  assert.equal(byKey(root, 'ev-date:1').value, '');
  // The score foot keeps one empty cell under each detail column.
  assert.equal(root.querySelector('tfoot tr').children.length, 1 + 3 + 3 + 4);
});

test('the row header tooltip puts the filled details on one line above the notes', () => {
  const { root, state, render } = opened();
  const cases = [
    [{}, 'check the date'],
    [
      { date: '2024-03-01', time: '08:00', type: 'OBSERVATION', code: 'E1' },
      '2024-03-01 · 08:00 · OBSERVATION · E1\ncheck the date',
    ],
    [{ date: '', time: '', type: 'STATEMENT', code: 'X-7' }, 'STATEMENT · X-7\ncheck the date'],
    [{ date: '2024-03-01', time: '', type: '', code: '', notes: '' }, '2024-03-01'],
  ];
  for (const [fields, tooltip] of cases) {
    Object.assign(state.project.matrices[0].evidence[0], fields);
    render();
    assert.equal(byKey(root, 'ev-name:0').title, tooltip, JSON.stringify(fields));
  }
});

test('a detail field in the table commits on change, and a kept row shows the new text', () => {
  const { doc, root, state, calls, render } = opened();
  state.showDetails = true;
  render();
  const row = root.querySelector('tbody tr[data-evidence="2"]');
  const field = byKey(root, 'ev-date:2');
  type(doc, field, '2024-02-27', 10);
  field.dispatchEvent(new doc.defaultView.Event('change', { bubbles: true }));
  assert.deepEqual(calls, [['setEvidenceDetail', 2, 'date', '2024-02-27']]);
  assert.equal(state.project.matrices[0].evidence[2].date, '2024-02-27');
  assert.equal(state.dirty, true);
  assert.equal(byKey(root, 'ev-date:2').value, '2024-02-27');
  assert.equal(byKey(root, 'ev-name:2').title, '2024-02-27');
  // Changed elsewhere (the rating panel): the row on screen is not kept with the old text.
  editDocument(state, 'setEvidenceDetail', 2, 'type', 'REPORT');
  render();
  assert.equal(byKey(root, 'ev-type:2').value, 'REPORT');
  assert.notEqual(root.querySelector('tbody tr[data-evidence="2"]'), row);
});

// ---- Events ---------------------------------------------------------------------------

test('controls call their handlers with entry indices, through one listener per event kind', async () => {
  const { doc, root, calls, render } = opened();
  render();
  render();
  // A choice in a list is acted on one turn after its change event.
  const change = async (key, value) => {
    const node = byKey(root, key);
    node.value = value;
    node.dispatchEvent(new doc.defaultView.Event('change', { bubbles: true }));
    await new Promise((resolve) => setTimeout(resolve, 0));
  };
  const click = (key) => mouse(doc, byKey(root, key), 'click', { detail: 1 });
  await change('rel:2', 'low');
  await change('sort-select', 'weight');
  await change('scheme-select', 'red-green');
  for (const key of [
    'flag:1',
    'ev-remove:2',
    'add-evidence',
    'add-hypothesis',
    'duplicate-matrix',
    'enter-evidence',
    'rank-hypotheses',
    'decisive-btn',
    'robustness-btn',
  ])
    click(key);
  // A keyboard click on a cell opens it; a mouse click does not open it a second time.
  mouse(doc, byKey(root, 'cell:1:2'), 'click', { detail: 0 });
  mouse(doc, byKey(root, 'cell:1:2'), 'click', { detail: 1 });
  assert.deepEqual(calls, [
    ['setGrade', 2, 'relevance', 'low'],
    ['setSort', 'weight'],
    ['setScheme', 'red-green'],
    ['cycleFlag', 1],
    ['removeEvidence', 2],
    ['addEvidence'],
    ['addHypothesis'],
    ['duplicateMatrix'],
    ['toggleEnterEvidence'],
    ['toggleRankHypotheses'],
    ['requestDecisive'],
    ['requestRobustness'],
    ['openCell', 1, 2],
  ]);
  calls.length = 0;
  await change('matrix-select', '1');
  assert.deepEqual(calls, [['switchMatrix', 1]]);
});

// WebKitGTK still uses a list after the change event its drop-down sent; a list removed by
// the redraw inside that event ended the web process.
test('a choice in a list acts after its change event, leaving the list in place until then', async () => {
  const { doc, root, state, calls } = opened();
  const turn = () => new Promise((resolve) => setTimeout(resolve, 0));
  const choose = (key, value) => {
    const node = byKey(root, key);
    node.value = value;
    node.dispatchEvent(new doc.defaultView.Event('change', { bubbles: true }));
    return node;
  };

  const list = choose('matrix-select', '1');
  assert.equal(list.isConnected, true);
  assert.deepEqual(calls, []);
  await turn();
  assert.deepEqual(calls, [['switchMatrix', 1]]);
  assert.equal(state.activeMatrix, 1);
  assert.equal(list.isConnected, false, 'the redraw came after the event');

  // A choice made for a document that is no longer shown is dropped.
  calls.length = 0;
  choose('matrix-select', '0');
  applyProject(state, null, project());
  await turn();
  assert.deepEqual(calls, []);
});

test('a name field commits on change: at once from Enter, after focus has moved when it loses focus', async () => {
  const { doc, root, state, calls } = opened();
  const field = byKey(root, 'ev-name:0');
  type(doc, field, 'By Enter', 8);
  field.dispatchEvent(new doc.defaultView.Event('change', { bubbles: true }));
  assert.deepEqual(calls, [['setEvidenceName', 0, 'By Enter']]);
  assert.equal(doc.activeElement, byKey(root, 'ev-name:0'));

  calls.length = 0;
  const other = byKey(root, 'ev-name:0');
  other.value = 'By leaving';
  byKey(root, 'hyp-name:1').focus();
  other.dispatchEvent(new doc.defaultView.Event('change', { bubbles: true }));
  assert.deepEqual(calls, []);
  await new Promise((resolve) => setTimeout(resolve, 5));
  assert.deepEqual(calls, [['setEvidenceName', 0, 'By leaving']]);
  assert.equal(state.project.matrices[0].evidence[0].name, 'By leaving');
  assert.equal(doc.activeElement, byKey(root, 'hyp-name:1'));
});

test('dragging a resize handle sets the width from the travel, never below 24 pixels, until release', () => {
  const { doc, root, calls } = opened();
  const handle = root.querySelector('.resize-handle[data-resize="1"]');
  mouse(doc, handle, 'mousedown', { clientX: 300 });
  mouse(doc, doc.body, 'mousemove', { clientX: 340, buttons: 1 });
  mouse(doc, doc.body, 'mousemove', { clientX: 0, buttons: 1 });
  mouse(doc, doc.body, 'mouseup', { clientX: 0 });
  mouse(doc, doc.body, 'mousemove', { clientX: 500, buttons: 1 });
  // jsdom lays nothing out, so the header cell reports no width and 80 is the start.
  assert.deepEqual(
    calls.map((call) => call.slice(0, 3)),
    [
      ['setColumnWidth', 1, 120],
      ['setColumnWidth', 1, 24],
    ],
  );
  // One drag, one gesture: its widths make one undo step.
  assert.equal(calls[0][3], calls[1][3]);
  mouse(doc, handle, 'mousedown', { clientX: 300 });
  mouse(doc, doc.body, 'mousemove', { clientX: 310, buttons: 1 });
  assert.notEqual(calls[2][3], calls[0][3], 'the next drag is another gesture');
});

test('a focused field outside the view, such as the rating panel notes, keeps its focus and caret', () => {
  const { doc, root, state, render, calls } = opened();
  const notes = doc.createElement('textarea');
  notes.setAttribute('data-key', 'panel-notes:0');
  root.append(notes);
  const before = state.project.matrices[0].evidence[0].notes;
  type(doc, notes, 'half a note', 4);
  render();
  assert.equal(doc.activeElement, notes);
  assert.deepEqual([notes.selectionStart, notes.selectionEnd], [4, 4]);
  assert.equal(notes.value, 'half a note');
  assert.deepEqual(calls, []);
  assert.equal(state.project.matrices[0].evidence[0].notes, before);
  assert.equal(root.lastChild, notes);
});

// ---- Names shown whole -----------------------------------------------------------------

test('a hypothesis head holds its whole name in a wrapping field, with the name as its tooltip', () => {
  const { root, state, render } = opened();
  const long = 'Exercise that turns into an attack\nif the talks fail';
  state.project.matrices[0].hypotheses[2].name = long;
  render();
  const field = byKey(root, 'hyp-name:2');
  assert.equal(field.tagName, 'TEXTAREA');
  assert.equal(field.value, long, 'the line break is kept');
  assert.equal(field.title, long);
  const box = field.parentNode;
  assert.ok(box.classList.contains('name-field') && box.classList.contains('wraps'));
  // The box's hidden copy of the text is what makes the field as tall as its lines.
  assert.equal(box.getAttribute('data-text'), long);
});

test('an evidence name keeps its line break in its row label, and focusing it changes nothing', () => {
  const { doc, root, state, render, calls } = opened();
  state.project.matrices[0].evidence[0].name = 'Troops moved\r\nto the border';
  render();
  const field = byKey(root, 'ev-name:0');
  assert.equal(field.value, 'Troops moved\nto the border');
  assert.equal(field.parentNode.getAttribute('data-text'), 'Troops moved\r\nto the border');
  assert.equal(field.parentNode.classList.contains('wraps'), false, 'one line per line');
  field.focus();
  render();
  byKey(root, 'add-evidence').focus();
  field.dispatchEvent(new doc.defaultView.Event('change', { bubbles: true }));
  assert.deepEqual(calls, [], 'the same text with its line break as LF');
});

test('Enter in a name commits it without a line break, and typing keeps the field as tall as its text', () => {
  const { doc, root, calls } = opened();
  const field = byKey(root, 'hyp-name:0');
  type(doc, field, 'Spy ring', 8);
  field.dispatchEvent(new doc.defaultView.Event('input', { bubbles: true }));
  assert.equal(field.parentNode.getAttribute('data-text'), 'Spy ring');
  const enter = new doc.defaultView.KeyboardEvent('keydown', {
    key: 'Enter',
    bubbles: true,
    cancelable: true,
  });
  field.dispatchEvent(enter);
  assert.equal(enter.defaultPrevented, true, 'no line break typed');
  assert.deepEqual(calls, [['setHypothesisName', 0, 'Spy ring']]);
});
