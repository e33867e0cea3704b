// The spreadsheet export: every matrix of the project as one sheet of a workbook, each laid
// out as the window shows it, with the scores as numbers beside their texts. Pure: the state
// goes in, the record the native writer (write_spreadsheet) takes comes out.

import { columnIndex, currentMatrix } from './state.js';
import { entryOrder } from './order.js';
import { currentLayout, layOutRecord } from './export.js';
import { ratingColours } from './scheme-colours.js';

const finite = (value) => (typeof value === 'number' && Number.isFinite(value) ? value : null);

/**
 * How the window would lay out another matrix of the project with the score result
 * `result`: ranked by it when ranking is on, and without scores in Enter Evidence mode.
 */
function otherLayout(state, matrix, result) {
  const n = matrix.hypotheses.length;
  const shown = state.enterEvidence ? null : result;
  const order = shown?.order;
  const ranked = state.rankHypotheses && Array.isArray(order) && order.length === n;
  return { columns: ranked ? [...order] : entryOrder(n), sortScores: shown, shown, decisive: null };
}

// The column's stored width in pixels, as the window draws it; null for none.
function widthOf(matrix, h) {
  const c = columnIndex(matrix, h);
  const text = c === null ? '' : matrix.columns[c].width;
  const pixels = typeof text === 'string' && text !== '' ? Number(text) : NaN;
  return Number.isFinite(pixels) && pixels > 0 ? pixels : null;
}

// A sheet: the record with the indicators after the evidence rows, as in the CSV, and the
// numbers. Indicators count in no score, so their diagnosticity cells stay empty.
function sheetOf(state, matrix, layout) {
  const { record, placed } = layOutRecord(state, matrix, layout);
  const { columns, shown } = layout;
  const pick = (list) => columns.map((h) => finite(list?.[h]));
  const { indicators, ...rest } = record;
  return {
    ...rest,
    rows: [...record.rows, ...indicators],
    widths: columns.map((h) => widthOf(matrix, h)),
    scoreValues: record.scores
      ? {
          db: pick(shown.relative),
          legacy: pick(shown.legacy),
          weighted: record.scores.weighted ? pick(shown.legacyWeighted) : null,
          diagnosticity: [
            ...placed.rows.map((row) => finite(shown.diagnosticity?.[row])),
            ...indicators.map(() => null),
          ],
        }
      : null,
  };
}

/**
 * The workbook of the project: one sheet per matrix in the project's order, opening on the
 * matrix on screen; the colours of the scheme in use. `others` holds the score result of
 * every other matrix by its position. Null without a current matrix.
 */
export function buildSpreadsheet(state, others = new Map()) {
  if (!currentMatrix(state)) return null;
  const sheets = state.project.matrices.map((matrix, index) =>
    index === state.activeMatrix
      ? sheetOf(state, matrix, currentLayout(state, matrix))
      : sheetOf(state, matrix, otherLayout(state, matrix, others.get(index) ?? null)),
  );
  return {
    title: state.project.title ?? '',
    classification: state.project.classification ?? '',
    colours: ratingColours(state.scheme),
    sheets,
    active: state.activeMatrix,
  };
}
