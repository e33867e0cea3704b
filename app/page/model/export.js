// Exports of the matrix on screen, as CSV for spreadsheets and as a standalone HTML page.
// Pure: the state goes in, text comes out; the controller asks where to write it.
// An export shows what the analyst sees: displayed row and column order, symbols, and
// scores only when they are current and visible.

import { RATINGS } from './document.js';
import { currentMatrix } from './state.js';
import { effectiveSort, evidenceOrder, hypothesisOrder, isIndicator } from './order.js';
import {
  APP_NAME,
  EXPORT_TITLE_SEPARATOR,
  UNTITLED_EXPORT_BASE,
  VIEW_TEXTS,
  evidenceLabel,
  flagSymbol,
  formatDb,
  formatPlainNumber,
  ratingClass,
  ratingSymbol,
  baseName,
} from './texts.js';
import { INDICATOR_TEXTS, decisiveLines, noDecisiveLine } from './analysis-texts.js';

// ---- The record ----------------------------------------------------------------

/** What an export shows of the current matrix, as display texts; null without a matrix. */
export function buildExportRecord(state) {
  const matrix = currentMatrix(state);
  if (!matrix) return null;
  return layOutRecord(state, matrix, currentLayout(state, matrix)).record;
}

/**
 * How the window lays out the current matrix: its columns in display order, the score
 * result its rows are sorted by, that result again when its scores are current and shown,
 * and the decisive rows when their panel shows.
 */
export function currentLayout(state, matrix) {
  const result = state.scores;
  return {
    columns: hypothesisOrder(state, matrix),
    sortScores: result,
    shown: result && !state.scoresStale && !state.enterEvidence ? result : null,
    decisive: state.enterEvidence ? null : state.decisive,
  };
}

/**
 * The export record of `matrix` laid out as `layout` says, and where its rows and its
 * indicators stand in the document.
 */
export function layOutRecord(state, matrix, layout) {
  const { columns, shown } = layout;
  const symbols = new Map(RATINGS.map((value) => [value, ratingSymbol(value)]));
  const notApplicable = ratingSymbol(null);
  // Plain loops: a large matrix has tens of thousands of cells, and a single export
  // mostly runs before the engine has optimised anything.
  const order = evidenceOrder(matrix, layout.sortScores, effectiveSort(state));
  const rows = [];
  // Items not seen yet, which count in no score: their own group after the evidence.
  const indicators = [];
  // The positions in the document of the rows and of the indicators, in their order.
  const placed = { rows: [], indicators: [] };
  for (let i = 0; i < order.length; i += 1) {
    const evidence = matrix.evidence[order[i]];
    const values = evidence.values;
    const cells = new Array(columns.length);
    for (let c = 0; c < columns.length; c += 1) {
      cells[c] = symbols.get(values[columns[c]]) ?? notApplicable;
    }
    const indicator = isIndicator(evidence);
    (indicator ? placed.indicators : placed.rows).push(order[i]);
    (indicator ? indicators : rows).push({
      label: `${evidenceLabel(evidence.number)} ${evidence.name}`,
      cells,
      credibility: evidence.credibility,
      relevance: evidence.relevance,
      flag: flagSymbol(evidence.flag),
    });
  }

  let scores = null;
  if (shown) {
    const pick = (list, format) => columns.map((h) => format(list?.[h]));
    scores = {
      db: pick(shown.relative, formatDb),
      legacy: pick(shown.legacy, formatPlainNumber),
      weighted: state.showLegacyWeighted ? pick(shown.legacyWeighted, formatPlainNumber) : null,
    };
  }

  const record = {
    classification: state.project?.classification ?? '',
    matrixName: matrix.name,
    hypotheses: columns.map((h) => matrix.hypotheses[h].name),
    rows,
    indicators,
    scores,
    explanation: VIEW_TEXTS.explanation,
    decisive: layout.decisive ? decisiveExportLines(matrix, layout.decisive) : [],
  };
  return { record, placed };
}

/** The decisive panel's lines as the page shows them, or its one no-flip line. */
function decisiveExportLines(matrix, decisive) {
  const lines = decisiveLines(matrix, decisive).map((line) => line.text);
  return lines.length > 0 ? lines : [noDecisiveLine(matrix, decisive)];
}

/**
 * The name offered in the save panel: the document's name with .ach or .achz replaced by
 * the export's kind ("case.achz" → "case.csv"), "untitled.csv" for an untitled project.
 */
export function suggestedExportName(path, kind) {
  let base = baseName(path) || UNTITLED_EXPORT_BASE;
  const stem = base.replace(/\.achz?$/i, '');
  // A file named just ".ach" has no extension to drop.
  if (stem !== '') base = stem;
  return `${base}.${kind}`;
}

// ---- CSV -----------------------------------------------------------------------

const CRLF = '\r\n';

/** Quotes a field that holds a quote, a comma or a line break; doubles inner quotes. */
export function csvField(text) {
  return /[",\r\n]/.test(text) ? `"${text.replaceAll('"', '""')}"` : text;
}

// White space and control characters a spreadsheet skips before it looks for a formula.
const LEADING_BLANKS =
  /^[\u0000-\u0020\u00A0\u1680\u2000-\u200A\u2028\u2029\u202F\u205F\u3000\uFEFF]*/;

/**
 * Keeps a spreadsheet from running a name as a formula: a text whose first character
 * after leading blanks is = + - or @ gets an apostrophe in front, blanks and all.
 */
export function formulaGuard(text) {
  const first = text.replace(LEADING_BLANKS, '').charAt(0);
  return first !== '' && '=+-@'.includes(first) ? `'${text}` : text;
}

const guarded = (text) => csvField(formulaGuard(text));

export function exportCsv(record) {
  let out = VIEW_TEXTS.evidence;
  for (const name of record.hypotheses) out += `,${guarded(name)}`;
  out += `,${VIEW_TEXTS.credibility},${VIEW_TEXTS.relevance},${VIEW_TEXTS.flag}${CRLF}`;
  // One list of rows as before: the indicators, last, are rows like any other here.
  for (const row of [...record.rows, ...(record.indicators ?? [])]) {
    out += guarded(row.label);
    if (row.cells.length > 0) out += `,${row.cells.map(csvField).join(',')}`;
    out += `,${csvField(row.credibility)},${csvField(row.relevance)},${csvField(row.flag)}${CRLF}`;
  }
  for (const [label, values] of scoreLines(record)) {
    out += label;
    for (const value of values) out += `,${csvField(value)}`;
    // Empty under Credibility, Relevance and Flag.
    out += `,,,${CRLF}`;
  }
  return out;
}

function scoreLines(record) {
  if (!record.scores) return [];
  const lines = [
    [VIEW_TEXTS.scoreDb, record.scores.db, 'score-db'],
    [VIEW_TEXTS.scoreLegacy, record.scores.legacy, 'score-legacy'],
  ];
  if (record.scores.weighted) {
    lines.push([VIEW_TEXTS.scoreLegacyWeighted, record.scores.weighted, 'score-legacy-weighted']);
  }
  return lines;
}

// ---- HTML ----------------------------------------------------------------------

const HTML_ESCAPES = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' };

/**
 * Text as HTML: the five characters that could end an element or attribute, escaped.
 * One pass gives the same text as replacing & first and the other four after it.
 */
export function escapeHtml(text) {
  const value = String(text);
  return /[&<>"']/.test(value) ? value.replace(/[&<>"']/g, (ch) => HTML_ESCAPES[ch]) : value;
}

// The page is read without the application, in any theme: always the safe scheme, light.
// A rating cell's rule names the table, as the rule for every cell of the table does, so that
// it centres the symbol. Printed, the table takes a landscape page's width, its names wrap
// (so that every column fits), its header row repeats on every page, no row splits across a
// page break, the score rows print once, after the last row of evidence, and the cells keep
// their colours.
export const EXPORT_STYLE = [
  'body { font: 13px/1.4 system-ui, -apple-system, "Segoe UI", sans-serif; color: #1a1a1a; background: #fff; margin: 16px; }',
  'h1 { font-size: 1.3em; }',
  'h2 { font-size: 1em; }',
  'p.classification { font-weight: 600; text-transform: uppercase; }',
  'table.matrix { border-collapse: collapse; }',
  'table.matrix th, table.matrix td { border: 1px solid #c9c9c9; padding: 2px 6px; text-align: left; }',
  'tr.group-row th { text-align: center; font-size: 11px; letter-spacing: 0.04em; text-transform: uppercase; color: #5f6570; }',
  'table.matrix td.cell { text-align: center; min-width: 40px; }',
  'td.cell.v-veryUnexpected { background: #b35806; color: #ffffff; }',
  'td.cell.v-unexpected { background: #f1a340; }',
  'td.cell.v-noBearing { background: #f7f7f7; }',
  'td.cell.v-expected { background: #998ec3; }',
  'td.cell.v-veryExpected { background: #542788; color: #ffffff; }',
  'td.cell.v-na { background: repeating-linear-gradient(45deg, #eee, #eee 3px, #fff 3px, #fff 6px); }',
  'p.db-explanation { color: #555; }',
  // The indicators follow the score rows, as the page's print shows them.
  'table.matrix tfoot { display: table-row-group; }',
  'tr.indicator-group th { text-align: left; font-style: italic; color: #5f6570; }',
  '@page { size: landscape; margin: 12mm; }',
  '@media print {',
  '  body { margin: 0; font-size: 11px; }',
  '  table.matrix { width: 100%; }',
  '  table.matrix th, table.matrix td { padding: 2px 4px; -webkit-print-color-adjust: exact; print-color-adjust: exact; }',
  '  table.matrix tr.head-row th, table.matrix tbody th { overflow-wrap: anywhere; }',
  '  table.matrix tr.head-row th:nth-last-child(-n+3) { overflow-wrap: normal; }',
  '  table.matrix tbody th { width: 22%; }',
  '  table.matrix td.cell { min-width: 0; }',
  '  table.matrix thead { display: table-header-group; }',
  '  table.matrix tr { break-inside: avoid; }',
  '}',
].join('\n');

// A whole cell per symbol, made once: a 2,000 x 40 matrix has 80,000 of them. Unknown
// symbols are coloured as not applicable.
const cellHtml = new Map();
function cellMarkup(symbol) {
  let markup = cellHtml.get(symbol);
  if (markup === undefined) {
    const value = RATINGS.find((rating) => ratingSymbol(rating) === symbol) ?? null;
    markup = `<td class="cell ${ratingClass(value)}">${escapeHtml(symbol)}</td>`;
    if (cellHtml.size < 16) cellHtml.set(symbol, markup);
  }
  return markup;
}

// Both builders add to one string rather than joining a list: for a large matrix that is
// several times faster in the web view's engine and in Node alike.
export function exportHtml(record) {
  const e = escapeHtml;
  const classification = /\S/.test(record.classification)
    ? `<p class="classification">${e(record.classification)}</p>`
    : '';
  const n = record.hypotheses.length;

  let out = '<!doctype html><html lang="en"><head><meta charset="utf-8"><title>';
  out += `${e(record.matrixName)}${e(EXPORT_TITLE_SEPARATOR)}${e(APP_NAME)}`;
  out += `</title><style>${EXPORT_STYLE}</style></head><body>${classification}`;
  out += `<h1>${e(record.matrixName)}</h1>`;
  out += '<table class="matrix"><thead><tr class="group-row"><th scope="col"></th>';
  if (n > 0) out += `<th scope="colgroup" colspan="${n}">${e(VIEW_TEXTS.groupHypotheses)}</th>`;
  out += `<th scope="colgroup" colspan="3">${e(VIEW_TEXTS.groupEvidenceQuality)}</th>`;
  out += `</tr><tr class="head-row"><th scope="col">${e(VIEW_TEXTS.evidence)}</th>`;
  for (const name of record.hypotheses) out += `<th scope="col">${e(name)}</th>`;
  out += `<th scope="col">${e(VIEW_TEXTS.credibility)}</th>`;
  out += `<th scope="col">${e(VIEW_TEXTS.relevance)}</th>`;
  out += `<th scope="col">${e(VIEW_TEXTS.flag)}</th>`;
  out += '</tr></thead><tbody>';
  const rowMarkup = (row) => {
    out += `<tr><th scope="row">${e(row.label)}</th>`;
    for (const symbol of row.cells) out += cellMarkup(symbol);
    out += `<td class="grade">${e(row.credibility)}</td>`;
    out += `<td class="grade">${e(row.relevance)}</td>`;
    out += `<td class="flag">${e(row.flag)}</td></tr>`;
  };
  for (const row of record.rows) rowMarkup(row);
  out += '</tbody>';
  const scoreRows = scoreLines(record);
  if (scoreRows.length > 0) {
    out += '<tfoot>';
    for (const [label, values, className] of scoreRows) {
      out += `<tr class="${className}"><th scope="row">${e(label)}</th>`;
      for (const value of values) out += `<td>${e(value)}</td>`;
      out += '<td></td><td></td><td></td></tr>';
    }
    out += '</tfoot>';
  }
  const indicators = record.indicators ?? [];
  if (indicators.length > 0) {
    out += '<tbody class="indicators"><tr class="indicator-group">';
    out += `<th scope="rowgroup" colspan="${n + 4}">${e(INDICATOR_TEXTS.group)}</th></tr>`;
    for (const row of indicators) rowMarkup(row);
    out += '</tbody>';
  }
  out += `</table><p class="db-explanation">${e(record.explanation)}</p>`;
  if (record.decisive.length > 0) {
    out += `<h2>${e(VIEW_TEXTS.decisive)}</h2><ul>`;
    for (const line of record.decisive) out += `<li>${e(line)}</li>`;
    out += '</ul>';
  }
  return `${out}${classification}</body></html>`;
}
