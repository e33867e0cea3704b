import assert from 'node:assert/strict';
import test from 'node:test';

import {
  compareArgument,
  copyLabel,
  matchingMatrix,
  matterLines,
  teamCellTexts,
  teamPanelEntries,
  teamStrip,
} from '../../model/team.js';
import { evidenceRecord, matrixRecord, projectRecord } from '../fixtures.js';

const yours = matrixRecord(
  'Border',
  ['H1 Attack', 'H2 Bluff'],
  [
    evidenceRecord('1', { name: 'Troops moved', values: ['expected', 'noBearing'] }),
    evidenceRecord('2', { name: 'Leave cancelled', values: ['veryExpected', 'unexpected'] }),
  ],
);
const north = matrixRecord(
  'Border',
  ['H1 Attack', 'H2 Bluff'],
  [
    evidenceRecord('1', {
      name: 'Troops moved',
      notes: 'Seen by satellite',
      values: ['veryUnexpected', 'noBearing'],
    }),
    evidenceRecord('2', { name: 'Leave cancelled', values: ['veryExpected', 'unexpected'] }),
    evidenceRecord('3', { name: 'Radio silence', values: ['expected', 'expected'] }),
  ],
);
const south = matrixRecord(
  'Border',
  ['H1 Attack'],
  [evidenceRecord('1', { name: 'Troops moved', values: ['expected'] })],
);

// A comparison as the host gives it for yours, north-desk and south-desk.
const result = {
  analysts: ['You', 'north-desk', 'south-desk'],
  hypotheses: [
    [0, 0, 0],
    [1, 1, null],
  ],
  evidence: [
    [0, 0, 0],
    [1, 1, null],
  ],
  onlyIn: [{ analyst: 1, hypotheses: [], evidence: [2] }],
  cells: [
    {
      evidence: 0,
      hypothesis: 0,
      ratings: ['expected', 'veryUnexpected', 'expected'],
      disputed: true,
    },
    { evidence: 0, hypothesis: 1, ratings: ['noBearing', 'noBearing', 'missing'], disputed: false },
    {
      evidence: 1,
      hypothesis: 0,
      ratings: ['veryExpected', 'veryExpected', 'missing'],
      disputed: false,
    },
    {
      evidence: 1,
      hypothesis: 1,
      ratings: ['unexpected', 'unexpected', 'missing'],
      disputed: false,
    },
  ],
  leaders: [1, 1, 0],
  weights: [],
  team: { weights: [-10, -4.5], order: [1, 0], leader: 1 },
  matter: [
    {
      evidence: 0,
      hypothesis: 0,
      options: [
        { rating: 'veryUnexpected', leader: 1, marginDb: 9.25 },
        { rating: 'expected', leader: 0, marginDb: 1.5 },
      ],
    },
  ],
  agreement: { overall: 0.75, withYou: [1, 0.75, 1] },
};

const team = {
  copies: [
    {
      path: '/shared/north-desk.achz',
      label: 'north-desk',
      project: null,
      matrix: north,
      stamp: null,
      unreadable: null,
    },
    {
      path: '/shared/south-desk.achz',
      label: 'south-desk',
      project: null,
      matrix: south,
      stamp: null,
      unreadable: 'gzip error',
    },
  ],
  result,
  version: 1,
  pending: false,
};

test('a copy is labelled by its file name without the extension', () => {
  for (const [path, label] of [
    ['/shared/north-desk.achz', 'north-desk'],
    ['C:\\team\\south.desk.ach', 'south.desk'],
    ['/shared/.hidden', '.hidden'],
    ['plain', 'plain'],
  ]) {
    assert.equal(copyLabel(path), label);
  }
});

test("a copy's matrix is the one of your matrix's name, else the one at its position", () => {
  const a = matrixRecord('A', [], []);
  const b = matrixRecord('B', [], []);
  const again = matrixRecord('B', [], []);
  assert.equal(matchingMatrix(projectRecord([b, a]), a, 0), a);
  // Two of that name decide nothing: the position does.
  assert.equal(matchingMatrix(projectRecord([b, again]), b, 1), again);
  assert.equal(matchingMatrix(projectRecord([b]), a, 3), null);
});

test('the comparison is asked for the copies that have a matrix, you first', () => {
  const argument = compareArgument(
    {
      copies: [
        { label: 'x', matrix: null },
        { label: 'north-desk', matrix: north },
      ],
    },
    yours,
  );
  assert.deepEqual(argument, {
    yours: { label: 'You', matrix: yours },
    copies: [{ label: 'north-desk', matrix: north }],
  });
});

test('a cell in team view shows the others and is named with its rating and theirs', () => {
  assert.deepEqual(teamCellTexts(result.cells[0], result.analysts, 'expected'), {
    marks: '-- +',
    name: 'Expected (4); disputed: north-desk very unexpected, south-desk expected',
    others: '; disputed: north-desk very unexpected, south-desk expected',
    title: 'disputed: north-desk very unexpected, south-desk expected',
  });
  assert.equal(
    teamCellTexts(result.cells[1], result.analysts, 'noBearing').name,
    'No bearing (3); agreed: north-desk no bearing, south-desk missing',
  );
  assert.equal(
    teamCellTexts({ ratings: [null, 'expected'], disputed: true }, ['You', 'a'], null).name,
    'Not applicable (N); disputed: a expected',
  );
});

test('the strip names each copy with its leader and agreement, the team lead and what is not shared', () => {
  const strip = teamStrip(team, yours);
  assert.deepEqual(
    strip.copies.map((c) => c.text),
    [
      'north-desk · H2 Bluff leads · 75% rated as you did',
      'south-desk · H1 Attack leads · 100% rated as you did',
    ],
  );
  assert.equal(strip.copies[0].unreadableText, null);
  assert.equal(
    strip.copies[1].unreadableText,
    'south-desk cannot be read now (gzip error); its last good ratings stay shown.',
  );
  assert.equal(strip.leader, 'Team: H2 Bluff leads by 5.5 dB. 75% of the cells agreed.');
  assert.deepEqual(strip.onlyIn, [
    'Only in north-desk: E3 Radio silence.',
    'Not in south-desk: E2 Leave cancelled; H2 Bluff.',
  ]);
});

test('a disagreement that matters lists who rated what and what each rating would do', () => {
  assert.deepEqual(matterLines(result, yours), [
    {
      evidence: 0,
      hypothesis: 0,
      text: 'E1 Troops moved × H1 Attack: You +, north-desk --, south-desk +',
      options: [
        'If all rate it Very unexpected (1): H2 Bluff leads by 9.3 dB.',
        "If all rate it Expected (4): H1 Attack leads by 1.5 dB. (changes the team's leader)",
      ],
    },
  ]);
});

test("the rating panel lists the others' ratings and notes, usable where they differ from yours", () => {
  const entries = teamPanelEntries(team, 0, 0, 'expected');
  assert.deepEqual(
    entries.map(({ label, ratingText, notes, usable }) => ({ label, ratingText, notes, usable })),
    [
      {
        label: 'north-desk',
        ratingText: 'Very unexpected (1)',
        notes: 'Seen by satellite',
        usable: true,
      },
      { label: 'south-desk', ratingText: 'Expected (4)', notes: '', usable: false },
    ],
  );
  assert.equal(teamPanelEntries(team, 1, 1, 'unexpected')[1].usable, false); // missing
  assert.deepEqual(teamPanelEntries({ ...team, result: null }, 0, 0, 'expected'), []);
});
