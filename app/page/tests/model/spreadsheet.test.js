import test from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';

import { buildExportRecord } from '../../model/export.js';
import {
  NOT_APPLICABLE_COLOURS,
  SCHEME_COLOURS,
  ratingColours,
} from '../../model/scheme-colours.js';
import { buildSpreadsheet } from '../../model/spreadsheet.js';
import { PageState, applyProject, applyScores, scoreTicket } from '../../model/state.js';

const WORKED = JSON.parse(
  readFileSync(new URL('../export-worked-example.json', import.meta.url), 'utf8'),
);

/**
 * The worked example with its scores on screen and a second matrix: the same ratings
 * under another name, with one hypothesis column given no stored width.
 */
function twoMatrices(changes = {}) {
  const state = new PageState();
  const project = structuredClone(WORKED.project);
  const second = structuredClone(project.matrices[0]);
  second.name = 'Second look';
  second.columns = second.columns.slice(1);
  second.columns[2].width = '';
  project.matrices.push(second);
  applyProject(state, null, project);
  state.enterEvidence = false;
  applyScores(state, scoreTicket(state), structuredClone(WORKED.scores));
  return Object.assign(state, changes);
}

const others = () => new Map([[1, structuredClone(WORKED.scores)]]);

test('every matrix is a sheet laid out as the window shows it, with numbers beside the texts', () => {
  const state = twoMatrices({ rankHypotheses: true, sort: 'diagnosticity', scheme: 'red-green' });
  const workbook = buildSpreadsheet(state, others());
  assert.equal(workbook.title, 'Worked example');
  assert.equal(workbook.classification, 'UNCLASSIFIED');
  assert.equal(workbook.active, 0);
  assert.deepEqual(workbook.colours, {
    ...SCHEME_COLOURS['red-green'],
    na: NOT_APPLICABLE_COLOURS,
  });
  assert.equal(workbook.sheets.length, 2);

  const [shown, second] = workbook.sheets;
  const { relative, legacy, diagnosticity } = WORKED.scores;
  // Ranked H2, H3, H1; rows by diagnosticity: E4, E5, E3, E1, E2.
  const { indicators, ...expected } = buildExportRecord(state);
  assert.deepEqual(indicators, []);
  assert.deepEqual(
    { ...shown, widths: undefined, scoreValues: undefined },
    {
      ...expected,
      widths: undefined,
      scoreValues: undefined,
    },
  );
  assert.deepEqual(shown.widths, [80, 80, 80]);
  assert.deepEqual(shown.scoreValues, {
    db: [relative[1], relative[2], relative[0]],
    legacy: [legacy[1], legacy[2], legacy[0]],
    weighted: null,
    diagnosticity: [3, 4, 2, 0, 1].map((row) => diagnosticity[row]),
  });
  assert.deepEqual(shown.scores.db, ['0.0 dB', '-5.4 dB', '-23.0 dB']);

  // The other matrix the same way, from its own scores; H3's column has no width.
  assert.equal(second.matrixName, 'Second look');
  assert.deepEqual(second.hypotheses, shown.hypotheses);
  assert.deepEqual(
    second.rows.map((row) => row.label),
    shown.rows.map((row) => row.label),
  );
  assert.deepEqual(second.widths, [80, null, 80]);
  assert.deepEqual(second.scoreValues, shown.scoreValues);

  // Shown with the weighted row, the sheets carry it too.
  state.showLegacyWeighted = true;
  const weighted = buildSpreadsheet(state, others()).sheets[1].scoreValues.weighted;
  assert.deepEqual(weighted, [-0, -0.707, -4]);
});

test('indicators follow the evidence rows, without a diagnosticity', () => {
  const state = twoMatrices({ sort: 'diagnosticity' });
  state.project.matrices[0].evidence[3].indicator = true;
  const [sheet] = buildSpreadsheet(state, others()).sheets;
  assert.deepEqual(
    sheet.rows.map((row) => row.label.split(' ')[0]),
    ['E5', 'E3', 'E1', 'E2', 'E4'],
  );
  assert.deepEqual(sheet.scoreValues.diagnosticity, [
    ...[4, 2, 0, 1].map((row) => WORKED.scores.diagnosticity[row]),
    null,
  ]);
  assert.equal(sheet.indicators, undefined);
});

test('in Enter Evidence mode every sheet is in entry order without numbers', () => {
  const state = twoMatrices({ rankHypotheses: true, sort: 'diagnosticity', enterEvidence: true });
  state.activeMatrix = 1;
  const workbook = buildSpreadsheet(state, others());
  assert.equal(workbook.active, 1);
  for (const sheet of workbook.sheets) {
    assert.equal(sheet.scores, null);
    assert.equal(sheet.scoreValues, null);
    assert.deepEqual(sheet.hypotheses, ['H1 Attack', 'H2 Bluff', 'H3 Exercise']);
    assert.deepEqual(
      sheet.rows.map((row) => row.label.split(' ')[0]),
      ['E1', 'E2', 'E3', 'E4', 'E5'],
    );
  }
});

test('a matrix whose scores could not be had, and no matrix at all', () => {
  const state = twoMatrices();
  assert.equal(buildSpreadsheet(state, new Map()).sheets[1].scoreValues, null);
  state.project.matrices = [];
  assert.equal(buildSpreadsheet(state), null);
});

// The colours a sheet is filled with are the ones the window paints, in the light palette.
test("the schemes' colours are the style sheet's", () => {
  const css = readFileSync(new URL('../../styles/theme.css', import.meta.url), 'utf8');
  const block = (selector) => {
    const start = css.indexOf(`${selector} {`);
    assert.notEqual(start, -1, selector);
    const body = css.slice(start, css.indexOf('}', start));
    return Object.fromEntries(
      [...body.matchAll(/--([\w-]+):\s*([^;]+);/g)].map((m) => [m[1], m[2]]),
    );
  };
  for (const [name, colours] of Object.entries(SCHEME_COLOURS)) {
    const properties = block(`[data-scheme='${name}']`);
    for (const [rating, { fill, text }] of Object.entries(colours)) {
      assert.equal(fill, properties[`v-${rating}`], `${name} ${rating}`);
      assert.equal(text, properties[`v-${rating}-fg`], `${name} ${rating} text`);
    }
  }
  const light = block(':root');
  assert.deepEqual(NOT_APPLICABLE_COLOURS, { fill: light['na-a'], text: light.muted });
  assert.deepEqual(ratingColours('no such scheme'), ratingColours('safe'));
});
