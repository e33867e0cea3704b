import test from 'node:test';
import assert from 'node:assert/strict';

import {
  baseName,
  decisiveLineText,
  flagSymbol,
  formatDb,
  formatPlainNumber,
  ratingCellName,
  ratingClass,
  ratingLabel,
  ratingPanelCell,
  ratingSymbol,
  smallestMarginText,
} from '../../model/texts.js';
import {
  analysisSummary,
  robustnessLines,
  scoresSummary,
  sourcesLines,
} from '../../model/analysis-texts.js';
import { evidenceRecord, matrixRecord } from '../fixtures.js';

test('formatDb writes one decimal, rounds exact halves away from zero and never writes -0.0', () => {
  const cases = [
    [-3.2, '-3.2 dB'],
    [0, '0.0 dB'],
    [4.25, '4.3 dB'],
    [-4.25, '-4.3 dB'],
    [-0.04, '0.0 dB'],
    [-0, '0.0 dB'],
    [-0.05, '-0.1 dB'],
    [-31.97, '-32.0 dB'],
    [null, ''],
    [Number.NaN, ''],
  ];
  for (const [value, text] of cases) assert.equal(formatDb(value), text, String(value));
});

test('legacy scores are plain numbers: no decimal point for whole values, shortest form otherwise', () => {
  const cases = [
    [2, '2'],
    [-3, '-3'],
    [-0, '0'],
    [1.5, '1.5'],
    [0.1 + 0.2, '0.30000000000000004'],
    [1e21, '1000000000000000000000'],
    [null, ''],
  ];
  for (const [value, text] of cases) assert.equal(formatPlainNumber(value), text, String(value));
});

test('baseName takes the text after the later of / and \\', () => {
  const cases = [
    ['/docs/case.achz', 'case.achz'],
    ['C:\\docs\\case.ach', 'case.ach'],
    ['a\\b/c.ach', 'c.ach'],
    ['a/b\\c.ach', 'c.ach'],
    ['case.ach', 'case.ach'],
    ['/docs/', ''],
    ['', null],
    [null, null],
  ];
  for (const [path, name] of cases) assert.equal(baseName(path), name, String(path));
});

test('rating, flag and unknown values map to their symbols, classes and labels', () => {
  assert.deepEqual(
    ['veryUnexpected', 'unexpected', 'noBearing', 'expected', 'veryExpected', null].map(
      ratingSymbol,
    ),
    ['--', '-', '0', '+', '++', 'NA'],
  );
  assert.equal(ratingClass('veryUnexpected'), 'v-veryUnexpected');
  assert.equal(ratingClass(null), 'v-na');
  // A value from a damaged record, including an Object.prototype name, shows as not applicable.
  assert.equal(ratingSymbol('toString'), 'NA');
  assert.equal(ratingLabel('expected'), 'Expected (4)');
  assert.deepEqual(['none', 'red', 'blue', 'green', 'constructor'].map(flagSymbol), [
    '·',
    'R',
    'B',
    '·',
    '·',
  ]);
});

test('decisive lines name the row number, the leader and the margin', () => {
  assert.equal(
    decisiveLineText('4', 'H1 Attack', 1.04, true),
    'Without E4, H1 Attack leads by 1.0 dB. (changes the leader)',
  );
  assert.equal(decisiveLineText('5', 'H2', 2.96, false), 'Without E5, H2 leads by 3.0 dB.');
  assert.equal(
    smallestMarginText('3', 4.25),
    'No single row changes the leading hypothesis. Smallest margin after removing E3: 4.3 dB.',
  );
});

test('robustness lines: the headline with the fewest ratings, each challenger, its changes', () => {
  const matrix = matrixRecord(
    'Border build-up',
    ['H1 Attack', 'H2 Bluff', 'H3 Exercise'],
    [
      evidenceRecord('1', { name: 'Troops moved to border' }),
      evidenceRecord('2', { name: 'Leave cancelled' }),
    ],
  );
  const change = (evidence, hypothesis, from, to) => ({ evidence, hypothesis, from, to });
  const cases = [
    {
      name: 'the worked example',
      result: {
        leader: 1,
        challengers: [
          {
            hypothesis: 2,
            behindDb: 5.427003584548028,
            ratingsToOvertake: 1,
            changes: [change(0, 1, 'veryExpected', 'veryUnexpected')],
          },
          {
            hypothesis: 0,
            behindDb: 23.014422614721994,
            ratingsToOvertake: 1,
            changes: [change(0, 1, 'veryExpected', 'veryUnexpected')],
          },
        ],
      },
      headline:
        'H2 Bluff leads; 1 rating would have to be different for another hypothesis to lead.',
      challengers: [
        {
          text: 'H3 Exercise: 1 rating, 5.4 dB behind',
          changes: ['Troops moved to border under H2 Bluff: ++ → --'],
        },
        {
          text: 'H1 Attack: 1 rating, 23.0 dB behind',
          changes: ['Troops moved to border under H2 Bluff: ++ → --'],
        },
      ],
    },
    {
      name: 'the fewest over the challengers, one that cannot be put ahead last',
      result: {
        leader: 0,
        challengers: [
          {
            hypothesis: 1,
            behindDb: 0,
            ratingsToOvertake: 2,
            changes: [
              change(1, 0, 'expected', 'veryUnexpected'),
              change(0, 1, 'unexpected', 'veryExpected'),
            ],
          },
          { hypothesis: 2, behindDb: 2.25, ratingsToOvertake: null, changes: [] },
        ],
      },
      headline:
        'H1 Attack leads; 2 ratings would have to be different for another hypothesis to lead.',
      challengers: [
        {
          text: 'H2 Bluff: 2 ratings, 0.0 dB behind',
          changes: [
            'Leave cancelled under H1 Attack: + → --',
            'Troops moved to border under H2 Bluff: - → ++',
          ],
        },
        { text: 'H3 Exercise: no change of ratings alone, 2.3 dB behind', changes: [] },
      ],
    },
    {
      name: 'no challenger can be put ahead',
      result: {
        leader: 2,
        challengers: [{ hypothesis: 0, behindDb: 1, ratingsToOvertake: null, changes: [] }],
      },
      headline: 'H3 Exercise leads; no change of ratings alone would put another hypothesis ahead.',
      challengers: [{ text: 'H1 Attack: no change of ratings alone, 1.0 dB behind', changes: [] }],
    },
    {
      name: 'one hypothesis',
      result: { leader: 0, challengers: [] },
      headline: 'There is no other hypothesis to compare.',
      challengers: [],
    },
    {
      name: 'no hypotheses',
      result: { leader: null, challengers: [] },
      headline: 'There is no other hypothesis to compare.',
      challengers: [],
    },
    {
      name: 'indices that name nothing show empty names',
      result: {
        leader: 7,
        challengers: [
          {
            hypothesis: 9,
            behindDb: 1,
            ratingsToOvertake: 1,
            changes: [change(5, 9, 'noBearing', 'veryExpected')],
          },
        ],
      },
      headline: ' leads; 1 rating would have to be different for another hypothesis to lead.',
      challengers: [{ text: ': 1 rating, 1.0 dB behind', changes: [' under : 0 → ++'] }],
    },
  ];
  for (const c of cases) {
    assert.deepEqual(
      robustnessLines(matrix, c.result),
      { headline: c.headline, challengers: c.challengers },
      c.name,
    );
  }
});

test('what a screen reader is told: a cell, the panel, the scores and an analysis', () => {
  const matrix = matrixRecord(
    'Border build-up',
    ['H1 Attack', ' ', 'H3 Exercise'],
    [
      evidenceRecord('1', {
        name: 'Troops moved to border',
        values: ['veryExpected', null, 'expected'],
      }),
      evidenceRecord('4', { name: '' }),
    ],
  );
  const [e1, e4] = matrix.evidence;
  assert.equal(
    ratingCellName('H1 Attack', e1.number, e1.name, 'veryExpected'),
    'H1 Attack, E1 Troops moved to border, Very expected (5)',
  );
  // A blank hypothesis or row name still says where the cell is.
  assert.equal(
    ratingCellName(' ', e4.number, e4.name, null),
    'Unnamed hypothesis, E4, Not applicable (N)',
  );
  assert.equal(
    ratingPanelCell('H3 Exercise', e1, 2),
    'H3 Exercise, E1 Troops moved to border. Now Expected (4).',
  );
  assert.equal(
    scoresSummary(matrix, { order: [2, 0, 1], relative: [-23.01, -5.43, 0] }),
    'Weight of evidence: H3 Exercise 0.0 dB, H1 Attack \u221223.0 dB, Unnamed hypothesis \u22125.4 dB.',
  );
  assert.equal(
    analysisSummary('decisive', matrix, {
      rows: [{ row: 1, leader: 2, margin: 0.54, flips: true }],
      smallestMargin: null,
    }),
    'Which evidence is decisive? Without E4, H3 Exercise leads by 0.5 dB. (changes the leader)',
  );
  assert.equal(
    analysisSummary('decisive', matrix, { rows: [], smallestMargin: null }),
    'Which evidence is decisive? No single row changes the leading hypothesis.',
  );
  assert.equal(
    analysisSummary('robustness', matrix, { leader: 0, challengers: [] }),
    'How solid is the lead? There is no other hypothesis to compare.',
  );
  // The challengers' lines are said too, not the rating changes under them.
  assert.equal(
    analysisSummary('robustness', matrix, {
      leader: 0,
      challengers: [
        {
          hypothesis: 2,
          behindDb: 5.43,
          ratingsToOvertake: 1,
          changes: [{ evidence: 0, hypothesis: 0, from: 'veryExpected', to: 'unexpected' }],
        },
      ],
    }),
    'How solid is the lead? H1 Attack leads; 1 rating would have to be different for another hypothesis to lead. H3 Exercise: 1 rating, 5.4 dB behind.',
  );
  assert.equal(
    analysisSummary('sources', matrix, { sharedSources: 0, sources: [] }),
    'Which sources does the lead rest on? No two rows share a source link.',
  );
});

test('sources lines: counted rows and sources, a link with its rows, a row without a link by its label', () => {
  const matrix = matrixRecord(
    'Border build-up',
    ['H1 Attack', 'H2 Bluff'],
    [
      evidenceRecord('1', { name: 'Troops moved to border' }),
      evidenceRecord('2', { name: 'Leave cancelled' }),
      evidenceRecord('12', { name: 'Reservists called up' }),
    ],
  );
  const source = (fields) => ({
    source: '',
    evidence: [],
    leader: 1,
    marginDb: 2.053,
    changesLeader: false,
    underThreeDb: true,
    ...fields,
  });
  const cases = [
    {
      name: 'one shared source, one row of its own',
      result: {
        leader: 1,
        sharedRows: 2,
        sharedSources: 1,
        countedOnce: { leader: 1, marginDb: 4.058 },
        sources: [
          source({
            source: 'https://wire.example/r',
            evidence: [0, 1],
            leader: 0,
            marginDb: 1.75,
            changesLeader: true,
          }),
          source({ evidence: [2] }),
        ],
      },
      headline: '2 rows come from 1 shared source; counted once each, H2 Bluff leads by 4.1 dB.',
      lines: [
        {
          text: 'Without https://wire.example/r (2 rows), H1 Attack leads by 1.8 dB. (changes the leader)',
          tooltip: 'E1 Troops moved to border\nE2 Leave cancelled',
          rows: [0, 1],
        },
        {
          text: 'Without E12, H2 Bluff leads by 2.1 dB.',
          tooltip: 'E12 Reservists called up',
          rows: [2],
        },
      ],
    },
    {
      name: 'several sources; a link on one row alone; rows the matrix no longer has',
      result: {
        sharedRows: 5,
        sharedSources: 2,
        countedOnce: { leader: 0, marginDb: 0 },
        sources: [source({ source: 'notes, box 4', evidence: [2, 7] })],
      },
      headline: '5 rows come from 2 shared sources; counted once each, H1 Attack leads by 0.0 dB.',
      lines: [
        {
          text: 'Without notes, box 4 (1 row), H2 Bluff leads by 2.1 dB.',
          tooltip: 'E12 Reservists called up',
          rows: [2],
        },
      ],
    },
    {
      name: 'no two rows share a source',
      result: {
        sharedRows: 0,
        sharedSources: 0,
        countedOnce: { leader: 1, marginDb: 3 },
        sources: [],
      },
      headline: 'No two rows share a source link.',
      lines: [],
    },
    {
      name: 'nothing usable',
      result: null,
      headline: 'No two rows share a source link.',
      lines: [],
    },
  ];
  for (const c of cases) {
    assert.deepEqual(
      sourcesLines(matrix, c.result),
      { headline: c.headline, lines: c.lines },
      c.name,
    );
  }
});
