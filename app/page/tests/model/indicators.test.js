// Indicators to watch in the page's model: their place in the display order, the edits that
// make a row one and mark it seen (one undo step each), the panel's texts and the exports.

import test from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { parse } from 'parse5';

import { redoEdit, runEdit, undoEdit } from '../../model/edits.js';
import { buildExportRecord, exportCsv, exportHtml } from '../../model/export.js';
import { History } from '../../model/history.js';
import { evidenceOrder } from '../../model/order.js';
import {
  PageState,
  applyProject,
  applyScores,
  applyWatch,
  currentMatrix,
  scoreTicket,
  watchTicket,
} from '../../model/state.js';
import { signedDecibans, watchLines } from '../../model/analysis-texts.js';
import { evidenceRecord } from '../fixtures.js';

const WORKED = JSON.parse(
  readFileSync(new URL('../export-worked-example.json', import.meta.url), 'utf8'),
);

// The worked example with two items not seen yet after its five rows, as the native side
// answers watch_indicators for it (values from the engine, rounded here only in the texts).
function withIndicators() {
  const project = structuredClone(WORKED.project);
  const evidence = project.matrices[0].evidence;
  evidence.push(
    evidenceRecord('6', {
      name: 'Field hospitals set up near border',
      credibility: 'high',
      relevance: 'high',
      values: ['veryExpected', 'veryUnexpected', 'unexpected'],
      indicator: true,
    }),
    evidenceRecord('7', {
      name: 'Units return to barracks',
      values: ['veryUnexpected', 'expected', 'veryExpected'],
      indicator: true,
    }),
  );
  return project;
}

const WATCH = {
  leader: 1,
  indicators: [
    {
      evidence: 5,
      leader: 2,
      marginDb: 5.991747097837763,
      changesLeader: true,
      shifts: [-0.4455278942230443, -26.020599913279625, -12.041199826559248],
    },
    {
      evidence: 6,
      leader: 1,
      marginDb: 4.400380165576551,
      changesLeader: false,
      shifts: [-13.010299956639813, -1.249387366082999, -0.22276394711152214],
    },
  ],
  separator: {
    between: [1, 2],
    ratings: [null, 'veryUnexpected', 'veryExpected'],
    credibility: 'high',
    relevance: 'high',
    leader: 2,
    marginDb: 17.14189113595092,
  },
  leadDb: 5.427003584548028,
};

function shown(project = withIndicators()) {
  const state = new PageState();
  applyProject(state, null, project);
  state.enterEvidence = false;
  const scores = structuredClone(WORKED.scores);
  // The engine gives an indicator no diagnosticity.
  scores.diagnosticity.push(null, null);
  applyScores(state, scoreTicket(state), scores);
  return state;
}

test('indicators come after the evidence, each group in the order chosen', () => {
  const state = shown();
  const matrix = currentMatrix(state);
  matrix.evidence[1].indicator = true;
  assert.deepEqual(evidenceOrder(matrix, state.scores, 'order'), [0, 2, 3, 4, 1, 5, 6]);
  // By diagnosticity the evidence is sorted, then the indicators by theirs (none for
  // those the engine left out, so they keep their order).
  assert.deepEqual(evidenceOrder(matrix, state.scores, 'diagnosticity'), [3, 4, 2, 0, 1, 5, 6]);
  assert.deepEqual(evidenceOrder(matrix, state.scores, 'weight'), [0, 3, 2, 4, 5, 1, 6]);
});

test('watching for a row and marking it seen are one undo step each', () => {
  const state = shown(structuredClone(WORKED.project));
  const history = new History();
  history.reset(state.project);
  const row = currentMatrix(state).evidence[2];
  const saved = structuredClone(state.project);
  const revision = state.revision;

  assert.equal(runEdit(state, history, 'setIndicator', 2, true), true);
  assert.equal(row.indicator, true);
  assert.ok(state.revision > revision, 'the scores are asked for again');
  assert.equal(state.scoresStale, true);
  assert.equal(runEdit(state, history, 'setIndicator', 2, true), false, 'already watched');
  assert.equal(runEdit(state, history, 'markSeen', 0, '2027-01-04'), false, 'not an indicator');

  // Seen: evidence again, dated today since it had no date; a date it has stays.
  delete row.indicator;
  row.date = '';
  history.reset(state.project);
  runEdit(state, history, 'setIndicator', 2, true);
  runEdit(state, history, 'markSeen', 2, '2027-01-04');
  assert.deepEqual([row.indicator, row.date], [false, '2027-01-04']);
  assert.equal(history.size, 2);
  undoEdit(state, history);
  assert.deepEqual([row.indicator, row.date], [true, '']);
  undoEdit(state, history);
  assert.equal(Object.hasOwn(row, 'indicator'), false, 'undone, the row is as it was read');
  assert.equal(state.dirty, false);
  redoEdit(state, history);
  redoEdit(state, history);
  assert.deepEqual([row.indicator, row.date], [false, '2027-01-04']);

  const dated = shown(saved);
  const datedHistory = new History();
  datedHistory.reset(dated.project);
  const datedRow = currentMatrix(dated).evidence[0];
  runEdit(dated, datedHistory, 'setIndicator', 0, true);
  runEdit(dated, datedHistory, 'markSeen', 0, '2027-01-04');
  assert.equal(datedRow.date, saved.matrices[0].evidence[0].date);
});

test('the panel says what seeing each indicator would do, then what would separate the two leaders', () => {
  const state = shown();
  assert.equal(applyWatch(state, watchTicket(state), WATCH), true);
  assert.deepEqual(watchLines(currentMatrix(state), state.watch), {
    indicators: [
      {
        evidence: 5,
        label: 'E6 Field hospitals set up near border',
        text: 'If seen: H3 Exercise takes the lead by 6.0 dB.',
      },
      {
        evidence: 6,
        label: 'E7 Units return to barracks',
        text: 'If seen: H2 Bluff still leads, by 4.4 dB (-1.0 dB).',
      },
    ],
    separator:
      'An item very expected under H3 Exercise and very unexpected under H2 Bluff, of high credibility and relevance, would put H3 Exercise ahead by 17.1 dB.',
  });

  // Too strong a lead to overturn: the item would leave the leader ahead.
  const firm = { ...WATCH, indicators: [], separator: { ...WATCH.separator, leader: 1 } };
  assert.match(watchLines(currentMatrix(state), firm).separator, /would leave H2 Bluff ahead by/);
  // One hypothesis: no one to separate.
  assert.equal(watchLines(currentMatrix(state), { ...firm, separator: null }).separator, null);

  // Any change to the matrix ends the answer.
  const history = new History();
  history.reset(state.project);
  runEdit(state, history, 'setCell', 0, 0, 'expected');
  assert.equal(state.watch, null);
  assert.equal(applyWatch(state, watchTicket({ ...state, revision: 0 }), WATCH), false);

  const changes = [
    [1.25, '+1.3'],
    [-0.96, '-1.0'],
    [0.04, '±0.0'],
    [-0.04, '±0.0'],
    [Number.NaN, ''],
  ];
  for (const [value, text] of changes) assert.equal(signedDecibans(value), text, String(value));
});

const element = (node, tag) => (node.childNodes ?? []).filter((child) => child.nodeName === tag);
const find = (node, tag) => {
  if (node.nodeName === tag) return node;
  for (const child of node.childNodes ?? []) {
    const found = find(child, tag);
    if (found) return found;
  }
  return null;
};
const text = (node) =>
  node.nodeName === '#text' ? node.value : (node.childNodes ?? []).map(text).join('');

test('the HTML export shows the indicators as their own group after the score rows; the CSV lists them as rows', () => {
  const record = buildExportRecord(shown());
  const table = find(parse(exportHtml(record)), 'table');
  const parts = table.childNodes.map((node) => node.nodeName);
  assert.deepEqual(parts, ['thead', 'tbody', 'tfoot', 'tbody']);
  const [evidence, indicators] = element(table, 'tbody');
  assert.equal(element(evidence, 'tr').length, 5);
  const [heading, ...rows] = element(indicators, 'tr');
  assert.equal(text(heading), 'Indicators to watch');
  assert.deepEqual(
    rows.map((tr) => text(element(tr, 'th')[0])),
    ['E6 Field hospitals set up near border', 'E7 Units return to barracks'],
  );
  assert.match(exportHtml(record), /table\.matrix tfoot \{ display: table-row-group; \}/);

  const csv = exportCsv(record).split('\r\n');
  assert.deepEqual(csv.slice(6, 9), [
    'E6 Field hospitals set up near border,++,--,-,high,high,·',
    'E7 Units return to barracks,--,+,++,medium,medium,·',
    'Weight of evidence,-23.0 dB,0.0 dB,-5.4 dB,,,',
  ]);
});
