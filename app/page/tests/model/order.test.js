import test from 'node:test';
import assert from 'node:assert/strict';

import {
  SORT_KEYS,
  effectiveSort,
  evidenceOrder,
  hypothesisOrder,
  stableSort,
} from '../../model/order.js';

// Rows with only the fields the orders read; everything else is irrelevant here.
function row(fields = {}) {
  return {
    code: '',
    type: '',
    date: '',
    credibility: 'medium',
    relevance: 'medium',
    flag: 'none',
    ...fields,
  };
}

function matrixOf(rows, hypotheses = 0) {
  return {
    hypotheses: Array.from({ length: hypotheses }, (_, i) => ({ name: `H${i}` })),
    evidence: rows.map(row),
  };
}

test('the sort control lists seven keys with their labels', () => {
  assert.deepEqual(
    SORT_KEYS.map(({ key, label }) => `${key}=${label}`),
    [
      'order=Entry order',
      'diagnosticity=Diagnosticity',
      'weight=Weight',
      'type=Type',
      'date=Date',
      'flag=Flag',
      'code=Code',
    ],
  );
});

test('evidenceOrder by key', async (t) => {
  const cases = [
    {
      name: 'order keeps entry order whatever the scores say',
      key: 'order',
      rows: [{ code: 'b' }, { code: 'a' }, {}],
      scores: { diagnosticity: [0, 5, 9] },
      expected: [0, 1, 2],
    },
    {
      name: 'diagnosticity without a score result keeps entry order',
      key: 'diagnosticity',
      rows: [{}, {}, {}],
      scores: null,
      expected: [0, 1, 2],
    },
    {
      name: 'diagnosticity: highest first, ties in entry order, none and missing count as 0',
      key: 'diagnosticity',
      rows: [{}, {}, {}, {}, {}, {}],
      // Row 5 was added after the result and has no entry.
      scores: { diagnosticity: [0.5, 2, null, 2, -1] },
      expected: [1, 3, 0, 2, 5, 4],
    },
    {
      name: 'diagnosticity reads stale values by position after a row was removed',
      key: 'diagnosticity',
      rows: [{}, {}],
      scores: { diagnosticity: [1, 3, 2] },
      expected: [1, 0],
    },
    {
      name: 'weight: credibility + relevance, highest first, equal sums in entry order',
      key: 'weight',
      rows: [
        { credibility: 'high', relevance: 'low' },
        { credibility: 'medium', relevance: 'medium' },
        { credibility: 'high', relevance: 'high' },
        { credibility: 'low', relevance: 'low' },
        { credibility: 'low', relevance: 'high' },
      ],
      scores: null,
      expected: [2, 0, 1, 4, 3],
    },
    {
      name: 'flag: red, then blue, then none; an unknown flag ranks with none',
      key: 'flag',
      rows: [
        { flag: 'none' },
        { flag: 'red' },
        { flag: 'blue' },
        { flag: 'green' },
        { flag: 'red' },
      ],
      scores: null,
      expected: [1, 4, 2, 0, 3],
    },
    {
      name: 'flag: names of Object.prototype members rank with none too',
      key: 'flag',
      rows: [{ flag: 'toString' }, { flag: 'none' }, { flag: 'blue' }, { flag: 'constructor' }],
      scores: null,
      expected: [2, 0, 1, 3],
    },
    {
      name: 'date: plain comparison by character, empty first',
      key: 'date',
      rows: [
        { date: '2020-9-01' },
        { date: '' },
        { date: '2020-10-01' },
        { date: '2020-01-01' },
        { date: '2020-01-01' },
      ],
      scores: null,
      expected: [1, 3, 4, 2, 0],
    },
    {
      name: 'date: upper case before lower case and ASCII before accents, by code value',
      key: 'date',
      rows: [{ date: 'é' }, { date: 'f' }, { date: 'a' }, { date: 'Z' }],
      scores: null,
      expected: [3, 2, 1, 0],
    },
    {
      // UTF-16 code units would put the emoji (a surrogate pair, 0xD83D…) first.
      name: 'date: characters beyond U+FFFF come after every other character',
      key: 'date',
      rows: [{ date: '2024-\u{1F4C5}' }, { date: '2024-\uFF10' }, { date: '2024-\u{1F4C5}a' }],
      scores: null,
      expected: [1, 0, 2],
    },
    {
      name: 'type: locale collation puts apple, Banana, cherry in that order',
      key: 'type',
      rows: [{ type: 'cherry' }, { type: 'Banana' }, { type: 'apple' }],
      scores: null,
      expected: [2, 1, 0],
    },
    {
      name: 'type: letters first, accents only between otherwise equal texts, empty first',
      key: 'type',
      rows: [{ type: 'rose' }, { type: 'résumé' }, { type: 'resume' }, { type: '' }],
      scores: null,
      expected: [3, 2, 1, 0],
    },
    {
      name: 'code: locale collation, equal codes in entry order',
      key: 'code',
      rows: [
        { code: 'b' },
        { code: 'A' },
        { code: 'b' },
        { code: 'a2' },
        { code: '' },
        { code: 'B' },
      ],
      scores: null,
      expected: [4, 1, 3, 0, 2, 5],
    },
    {
      name: 'an unknown key keeps entry order',
      key: 'colour',
      rows: [{ code: 'b' }, { code: 'a' }],
      scores: null,
      expected: [0, 1],
    },
  ];
  for (const c of cases) {
    await t.test(c.name, () => {
      assert.deepEqual(evidenceOrder(matrixOf(c.rows), c.scores, c.key), c.expected);
    });
  }
});

test('evidenceOrder of a matrix without rows, or without a matrix, is empty', () => {
  for (const key of SORT_KEYS.map((k) => k.key)) {
    assert.deepEqual(evidenceOrder(matrixOf([]), { diagnosticity: [] }, key), []);
    assert.deepEqual(evidenceOrder(null, null, key), []);
  }
});

test('evidenceOrder does not reorder the document', () => {
  const matrix = matrixOf([{ code: 'b' }, { code: 'a' }]);
  evidenceOrder(matrix, null, 'code');
  assert.deepEqual(
    matrix.evidence.map((r) => r.code),
    ['b', 'a'],
  );
});

test('effectiveSort is entry order while Enter Evidence mode is on', () => {
  const cases = [
    { enterEvidence: true, sort: 'date', expected: 'order' },
    { enterEvidence: false, sort: 'date', expected: 'date' },
    { enterEvidence: false, sort: 'order', expected: 'order' },
  ];
  for (const { enterEvidence, sort, expected } of cases) {
    assert.equal(
      effectiveSort({ enterEvidence, sort }),
      expected,
      JSON.stringify({ enterEvidence, sort }),
    );
  }
});

test('hypothesisOrder', async (t) => {
  const cases = [
    {
      name: 'ranking off: entry order',
      state: { enterEvidence: false, rankHypotheses: false, viewCols: [2, 0, 1] },
      m: 3,
      expected: [0, 1, 2],
    },
    {
      name: 'ranking on: the last accepted order',
      state: { enterEvidence: false, rankHypotheses: true, viewCols: [2, 0, 1] },
      m: 3,
      expected: [2, 0, 1],
    },
    {
      name: 'ranking on in Enter Evidence mode: entry order',
      state: { enterEvidence: true, rankHypotheses: true, viewCols: [2, 0, 1] },
      m: 3,
      expected: [0, 1, 2],
    },
    {
      name: 'ranking on after a hypothesis was added: entry order until the next result',
      state: { enterEvidence: false, rankHypotheses: true, viewCols: [2, 0, 1] },
      m: 4,
      expected: [0, 1, 2, 3],
    },
    {
      name: 'no hypotheses',
      state: { enterEvidence: false, rankHypotheses: true, viewCols: [] },
      m: 0,
      expected: [],
    },
  ];
  for (const c of cases) {
    await t.test(c.name, () => {
      assert.deepEqual(hypothesisOrder(c.state, matrixOf([], c.m)), c.expected);
    });
  }
});

test('hypothesisOrder returns a list the caller may change without touching viewCols', () => {
  const state = { enterEvidence: false, rankHypotheses: true, viewCols: [1, 0] };
  hypothesisOrder(state, matrixOf([], 2)).reverse();
  assert.deepEqual(state.viewCols, [1, 0]);
});

test('leaving Enter Evidence mode restores the ranked order from the held viewCols', () => {
  const state = { enterEvidence: true, rankHypotheses: true, viewCols: [2, 0, 1] };
  const matrix = matrixOf([], 3);
  assert.deepEqual(hypothesisOrder(state, matrix), [0, 1, 2]);
  state.enterEvidence = false;
  assert.deepEqual(hypothesisOrder(state, matrix), [2, 0, 1]);
});

test('stableSort keeps equal elements in their input order, whatever that order is', () => {
  const key = { 5: 1, 3: 0, 9: 1, 1: 0, 7: 1 };
  const input = [5, 3, 9, 1, 7];
  const sorted = stableSort(input, (a, b) => key[a] - key[b]);
  assert.deepEqual(sorted, [3, 1, 5, 9, 7]);
  assert.deepEqual(input, [5, 3, 9, 1, 7], 'the input list is left alone');
});

test('stableSort stays stable over many equal keys', () => {
  const input = Array.from({ length: 500 }, (_, i) => 499 - i);
  const sorted = stableSort(input, (a, b) => (a % 3) - (b % 3));
  const expected = [0, 1, 2].flatMap((r) => input.filter((i) => i % 3 === r));
  assert.deepEqual(sorted, expected);
});
