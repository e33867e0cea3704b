import test from 'node:test';
import assert from 'node:assert/strict';

import {
  baseName,
  decisiveLineText,
  flagSymbol,
  formatDb,
  formatPlainNumber,
  ratingClass,
  ratingLabel,
  ratingSymbol,
  smallestMarginText,
} from '../texts.js';

test('formatDb writes one decimal, rounds exact halves away from zero and keeps a negative zero', () => {
  const cases = [
    [-3.2, '-3.2 dB'],
    [0, '0.0 dB'],
    [4.25, '4.3 dB'],
    [-4.25, '-4.3 dB'],
    [-0.04, '-0.0 dB'],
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
    ['veryUnexpected', 'unexpected', 'noBearing', 'expected', 'veryExpected', null].map(ratingSymbol),
    ['--', '-', '0', '+', '++', 'NA'],
  );
  assert.equal(ratingClass('veryUnexpected'), 'v-veryUnexpected');
  assert.equal(ratingClass(null), 'v-na');
  // A value from a damaged record, including an Object.prototype name, shows as not applicable.
  assert.equal(ratingSymbol('toString'), 'NA');
  assert.equal(ratingLabel('expected'), 'Expected (4)');
  assert.deepEqual(['none', 'red', 'blue', 'green', 'constructor'].map(flagSymbol), ['·', 'R', 'B', '·', '·']);
});

test('decisive lines name the row number, the leader and the margin', () => {
  assert.equal(decisiveLineText('4', 'H1 Attack', 1.04, true), 'Without E4, H1 Attack leads by 1.0 dB. (changes the leader)');
  assert.equal(decisiveLineText('5', 'H2', 2.96, false), 'Without E5, H2 leads by 3.0 dB.');
  assert.equal(
    smallestMarginText('3', 4.25),
    'No single row changes the leading hypothesis. Smallest margin after removing E3: 4.3 dB.',
  );
});
