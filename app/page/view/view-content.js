// The content builders: the whole page apart from the rating panel and the dialogs,
// built from the state into a fragment through a `Build` (build.js): the matrix table
// here, the parts around it in view-parts.js. A long matrix gets only the rows of `range`
// drawn, with spacer rows standing for the others; a wide one only the hypothesis columns
// of its column window, with spacer cells for the others.

import { GRADES } from '../model/document.js';
import { currentMatrix, columnIndex } from '../model/state.js';
import { effectiveSort, evidenceOrder, hypothesisOrder, isIndicator } from '../model/order.js';
import { drawnRuns } from '../model/row-window.js';
import { el } from './dom.js';
import { fillRatingCell } from './rating-cell.js';
import { KEY, TABLE_DETAIL_KINDS, cellKey, dataKey, rowOfKey } from '../model/keys.js';
import { readerLabel } from './build.js';
import { rememberRow } from './view-reuse.js';
import {
  showTeamMarks,
  teamCell,
  teamCells,
  teamMatterPanel,
  teamStripPart,
} from './team-parts.js';
import {
  decisivePanel,
  emptyState,
  errorBar,
  importBanner,
  legend,
  notice,
  robustnessPanel,
  sourcesPanel,
  toolbar,
  watchPanel,
} from './view-parts.js';
import {
  DETAIL_TEXTS,
  RATING_LEVELS,
  VIEW_TEXTS as T,
  evidenceHeaderName,
  evidenceLabel,
  evidenceTooltip,
  flagButtonName,
  flagSymbol,
  formatDb,
  formatPlainNumber,
  detailFieldName,
  gradeSelectName,
  hypothesisHeaderName,
  ratingCellName,
  ratingLevel,
  removeEvidenceName,
  removeHypothesisName,
  spokenScore,
} from '../model/texts.js';
import { INDICATOR_TEXTS, indicatorHeaderName, scoreRowName } from '../model/analysis-texts.js';

// A header cell with a caption is named by it: the desktop's accessibility tree gives a
// header cell no name from its text, and readers announce cells with their headers' names.
function th(doc, text, className, scope = 'col') {
  const cell = el(doc, 'th', className, text);
  cell.scope = scope;
  if (text) cell.setAttribute('aria-label', text);
  return cell;
}

// The detail columns the table shows before Credibility, or none while they are hidden.
function detailColumns(state) {
  return state.showDetails ? TABLE_DETAIL_FIELDS : [];
}

const TABLE_DETAIL_FIELDS = Object.freeze(Object.keys(TABLE_DETAIL_KINDS));

// The columns after the hypotheses and the details: Credibility, Relevance, Flag and the
// remove buttons.
const TRAILING_COLUMNS = 4;

// Stands for `width` pixels of hypothesis columns left out of a wide matrix. The width is
// held by a block inside: a cell's own width gives way when the table is too wide.
function columnSpacer(doc, width) {
  const cell = el(doc, 'td', 'col-spacer');
  cell.setAttribute('aria-hidden', 'true');
  const block = el(doc, 'div');
  // Less the cell's right border, which the columns it stands for have too.
  block.style.width = `${Math.max(0, Math.round(width) - 1)}px`;
  cell.append(block);
  return cell;
}

// Gives the cells of a row of a table drawn in part their column numbers, counted from 1
// over the whole table, so that assistive technology reads them where they belong. The
// hypothesis cells are numbered as they are made; here the row header and the cells after
// the hypotheses (the details, Credibility, Relevance, Flag and the remove column).
function numberColumns(b, tr, columns, details) {
  if (b.columnWindow === null) return;
  tr.cells[0].setAttribute('aria-colindex', '1');
  const trailing = details.length + TRAILING_COLUMNS;
  for (let k = 0; k < trailing; k += 1) {
    const cell = tr.cells[tr.cells.length - trailing + k];
    cell.setAttribute('aria-colindex', String(2 + columns.length + k));
  }
}

// The table's number of columns: the row headers, the hypotheses, the details, then
// Credibility, Relevance, Flag and the remove buttons.
function columnCount(columns, details) {
  return 1 + columns.length + details.length + TRAILING_COLUMNS;
}

// The column number of the hypothesis drawn at display position `position`.
function hypothesisColumn(position) {
  return String(2 + position);
}

function tableHead(b, state, matrix, columns, details) {
  const { doc } = b;
  const runs = b.columnRuns(state, columns);
  const groupRow = el(doc, 'tr', 'group-row');
  groupRow.append(el(doc, 'th'));
  if (columns.length > 0) {
    const hyps = th(doc, T.groupHypotheses);
    hyps.scope = 'colgroup';
    hyps.colSpan = runs.length;
    if (b.columnWindow !== null) {
      hyps.setAttribute('aria-colindex', '2');
      hyps.setAttribute('aria-colspan', String(columns.length));
    }
    groupRow.append(hyps);
  }
  if (details.length > 0) {
    const group = th(doc, DETAIL_TEXTS.section);
    group.scope = 'colgroup';
    group.colSpan = details.length;
    groupRow.append(group);
  }
  const quality = th(doc, T.groupEvidenceQuality);
  quality.scope = 'colgroup';
  quality.colSpan = 3;
  groupRow.append(quality, el(doc, 'th'));

  const headRow = el(doc, 'tr', 'head-row');
  headRow.append(th(doc, T.evidence));
  for (const run of runs) {
    if (run.skip !== undefined) {
      headRow.append(columnSpacer(doc, run.width));
      continue;
    }
    const h = columns[run.position];
    const name = matrix.hypotheses[h].name;
    const cell = th(doc);
    cell.setAttribute('data-hypothesis', String(h));
    if (b.columnWindow !== null) cell.setAttribute('aria-colindex', hypothesisColumn(run.position));
    // Named by the hypothesis, so that every cell below is read with its column.
    cell.setAttribute('aria-label', hypothesisHeaderName(name));
    const c = columnIndex(matrix, h);
    const width = c === null ? '' : matrix.columns[c].width;
    // Set through the style object, which takes a valid length or nothing at all.
    if (typeof width === 'string' && width !== '') cell.style.width = `${width}px`;
    const head = el(doc, 'div', 'hyp-head');
    // The whole name, wrapped at the column's width; the tooltip holds it too.
    const nameBox = b.nameField(dataKey(KEY.hypothesisName, h), name, T.hypothesisNameLabel, {
      wrap: true,
    });
    nameBox.firstChild.title = name;
    head.append(
      b.labelOf(nameBox.firstChild),
      nameBox,
      b.button(dataKey(KEY.removeHypothesis, h), T.remove, {
        className: 'remove',
        label: removeHypothesisName(name),
        title: T.removeHypothesis,
      }),
    );
    const handle = el(doc, 'span', 'resize-handle');
    handle.setAttribute('data-resize', String(h));
    cell.append(head, handle);
    headRow.append(cell);
  }
  for (const field of details) headRow.append(th(doc, DETAIL_TEXTS.labels[field]));
  headRow.append(
    th(doc, T.credibility),
    th(doc, T.relevance),
    th(doc, T.flag, 'flag'),
    el(doc, 'th'),
  );

  numberColumns(b, headRow, columns, details);
  if (b.range !== null) {
    groupRow.setAttribute('aria-rowindex', '1');
    headRow.setAttribute('aria-rowindex', '2');
  }
  const head = el(doc, 'thead');
  head.append(groupRow, headRow);
  return head;
}

// Prototypes cloned for every row: a clone with its options is much cheaper than
// building each grade select option by option.
function gradeSelectPrototype(doc) {
  const select = el(doc, 'select');
  for (const grade of GRADES) {
    const option = el(doc, 'option', undefined, grade);
    option.value = grade;
    select.append(option);
  }
  return select;
}

function gradeCell(b, prototype, key, grade, label) {
  const select = b.keyed(prototype.cloneNode(true), key);
  select.setAttribute('aria-label', label);
  select.value = grade;
  const cell = el(b.doc, 'td', 'grade');
  cell.append(readerLabel(b.doc, select, label), select);
  return cell;
}

export function tableBody(b, state, matrix, rows, columns) {
  const { doc } = b;
  const body = el(doc, 'tbody');
  const showFlips = !state.enterEvidence;
  const unreviewed = matrix.ratingsQuestion === 'legacyConsistency' ? ' unreviewed' : '';
  const selected = state.selection;
  const gradePrototype = gradeSelectPrototype(doc);
  const teamView = teamCells(state);
  // One finished cell per rating, cloned with its class, role, tab stop and symbol, so
  // that each of the many cells needs only its indices.
  const columnTexts = columns.map(String);
  const cellPrototypes = new Map();
  for (const level of RATING_LEVELS) {
    const cell = el(doc, 'td', `cell ${level.className}${unreviewed}`, level.symbol);
    cell.setAttribute('role', 'gridcell');
    // The symbol is for the eye; a reader says the rating's label.
    cell.setAttribute('aria-label', level.label);
    cell.tabIndex = -1;
    cellPrototypes.set(level, cell);
  }

  const details = detailColumns(state);
  const runs = b.columnRuns(state, columns);
  const drawnPositions = runs.filter((run) => run.skip === undefined).map((run) => run.position);
  // A spacer row spans the row headers, the drawn columns and spacers, and the rest.
  const span = 1 + runs.length + details.length + TRAILING_COLUMNS;
  // The table's columns apart from the ratings: a change of either draws every row anew.
  const runsText = runs.map((run) => run.position ?? `${run.skip}/${run.width}`).join(',');
  const columnsText = `${columnTexts.join(',')}|${details.join(',')}|${runsText}`;
  // The selected row and the row of the focused element are drawn wherever they are.
  const pinnedRows = selected ? [selected.evidence] : [];
  for (const key of b.wanted) pinnedRows.push(rowOfKey(key));
  const pinned = pinnedRows.filter((e) => e !== null).map((e) => rows.indexOf(e));
  for (const run of drawnRuns(rows.length, b.range, pinned)) {
    if (run.skip !== undefined) {
      b.rows.push(spacerRow(doc, run.skip * b.rowHeight, span));
      continue;
    }
    const e = rows[run.position];
    const rowIndex = b.range === null ? null : String(3 + run.position);
    const row = matrix.evidence[e];
    const flip = showFlips && state.decisiveFlips.has(e);
    // The rows of the source last chosen in the sources panel.
    const picked = showFlips && state.sourceRows.has(e);
    const values = Array.isArray(row.values) ? row.values : [];
    const outlined = (h) => showFlips && state.leadRestsOn.has(`${e}:${h}`);
    // The spoken name of the selected cell's control, from the hypothesis, the row and the
    // rating.
    // In team view the others' ratings follow.
    const itemName = (h, team) =>
      ratingCellName(matrix.hypotheses[h].name, row.number, row.name, values[h]) +
      (team?.others ?? '');
    const cells = drawnPositions.map((p) => {
      const h = columns[p];
      const level = ratingLevel(values[h]);
      const on = selected !== null && selected.evidence === e && selected.hypothesis === h;
      const team = teamCell(teamView, e, h, values[h]);
      const className = `cell ${level.className}${unreviewed}${on ? ' selected' : ''}${
        outlined(h) ? ' lead-rests-on' : ''
      }${team?.disputed ? ' disputed' : ''}`;
      return {
        className,
        symbol: level.symbol,
        label: team?.name ?? level.label,
        item: on ? itemName(h, team) : null,
        team,
      };
    });
    // Everything the row shows apart from its rating cells; a row on screen that shows
    // the same is kept, with only its changed cells updated.
    const watched = isIndicator(row);
    const signature = JSON.stringify([
      columnsText,
      flip,
      watched,
      picked,
      row.number,
      row.name,
      row.notes,
      row.flag,
      row.credibility,
      row.relevance,
      row.code,
      row.date,
      row.time,
      row.type,
    ]);
    const fieldValues = [
      row.name,
      ...details.map((field) => row[field]),
      row.credibility,
      row.relevance,
    ];
    const kept = b.reusedRow(e, signature, fieldValues, cells);
    if (kept) {
      if (rowIndex === null) kept.removeAttribute('aria-rowindex');
      else kept.setAttribute('aria-rowindex', rowIndex);
      b.rows.push(kept);
      continue;
    }
    const marks = [watched ? 'indicator' : flip && 'flip', picked && 'source-picked'];
    const tr = el(doc, 'tr', marks.filter(Boolean).join(' '));
    const es = String(e);
    tr.setAttribute('data-evidence', es);
    if (picked) tr.setAttribute('aria-selected', 'true');
    if (rowIndex !== null) tr.setAttribute('aria-rowindex', rowIndex);

    const header = el(doc, 'th');
    header.scope = 'row';
    header.setAttribute(
      'aria-label',
      (watched ? indicatorHeaderName : evidenceHeaderName)(row.number, row.name),
    );
    // One line per line of the name: a line break in it shows as one.
    const nameBox = b.nameField(dataKey(KEY.evidenceName, e), row.name, T.evidenceNameLabel);
    const name = nameBox.firstChild;
    name.title = evidenceTooltip(row);
    header.append(
      el(doc, 'span', 'ev-number', evidenceLabel(row.number)),
      b.labelOf(name),
      nameBox,
    );
    tr.append(header);

    const cellNodes = [];
    let drawnCell = 0;
    for (const run of runs) {
      if (run.skip !== undefined) {
        tr.append(columnSpacer(doc, run.width));
        continue;
      }
      const team = cells[drawnCell].team;
      drawnCell += 1;
      const i = run.position;
      const h = columns[i];
      const cell = cellPrototypes.get(ratingLevel(values[h])).cloneNode(true);
      cell.setAttribute('data-evidence', es);
      cell.setAttribute('data-hypothesis', columnTexts[i]);
      if (b.columnWindow !== null) cell.setAttribute('aria-colindex', hypothesisColumn(i));
      b.keyed(cell, cellKey(es, columnTexts[i]));
      if (selected !== null && selected.evidence === e && selected.hypothesis === h) {
        cell.classList.add('selected');
        fillRatingCell(cell, ratingLevel(values[h]).symbol, itemName(h, team));
      }
      if (outlined(h)) cell.classList.add('lead-rests-on');
      if (team) showTeamMarks(cell, team);
      tr.append(cell);
      cellNodes.push(cell);
    }

    const flag = el(doc, 'td', 'flag');
    flag.append(
      b.button(dataKey(KEY.flag, e), flagSymbol(row.flag), { label: flagButtonName(row.flag) }),
    );
    const remove = el(doc, 'td');
    remove.append(
      b.button(dataKey(KEY.removeEvidence, e), T.remove, {
        className: 'remove',
        label: removeEvidenceName(row.number),
        title: T.removeEvidence,
      }),
    );
    const detailFields = details.map((field) => {
      const cell = el(doc, 'td', 'detail', undefined, { 'data-detail': field });
      const input = b.textField(
        dataKey(TABLE_DETAIL_KINDS[field], e),
        row[field],
        detailFieldName(field, row.number),
      );
      cell.append(b.labelOf(input), input);
      tr.append(cell);
      return input;
    });
    const cred = gradeCell(
      b,
      gradePrototype,
      dataKey(KEY.credibility, e),
      row.credibility,
      gradeSelectName('credibility', row.number),
    );
    const rel = gradeCell(
      b,
      gradePrototype,
      dataKey(KEY.relevance, e),
      row.relevance,
      gradeSelectName('relevance', row.number),
    );
    tr.append(cred, rel, flag, remove);
    numberColumns(b, tr, columns, details);
    rememberRow(tr, {
      signature,
      cells,
      cellNodes,
      fields: [name, ...detailFields, cred.lastChild, rel.lastChild],
    });
    b.rows.push(tr);
  }
  // The rows go into this body, or into the one on screen when the table is patched.
  b.body = body;
  return body;
}

// Stands for `height` pixels of rows left out of a long matrix, across the table's
// `span` columns.
function spacerRow(doc, height, span) {
  const tr = el(doc, 'tr', 'row-spacer');
  tr.setAttribute('aria-hidden', 'true');
  const cell = el(doc, 'td');
  cell.colSpan = span;
  cell.style.height = `${height}px`;
  tr.append(cell);
  return tr;
}

// A score row's header. With scores it holds a button named with the whole row in column
// order, so that a reader reaches the row by Tab and hears its values (the cells of a
// table are not spoken on focus); the button selects, in the selected row, the cell of the
// hypothesis this row puts first.
function scoreRowHeader(b, state, columns, label, text, value, index) {
  const cell = th(b.doc, label, undefined, 'row');
  if (!state.scores || columns.length === 0) return cell;
  const first = bestColumn(columns, value);
  const button = b.button(dataKey(KEY.scoreRow, index), label, {
    className: 'line-button',
    label: scoreRowName(currentMatrix(state), label, columns, text),
    title: T.scoreRowTooltip,
  });
  if (first !== null) button.setAttribute('data-hypothesis', String(first));
  cell.replaceChildren(button);
  return cell;
}

// The column of the highest finite value, the first of equal ones; null without any.
function bestColumn(columns, value) {
  let best = null;
  for (const h of columns) {
    const v = value(h);
    if (Number.isFinite(v) && (best === null || v > value(best))) best = h;
  }
  return best;
}

function tableFoot(b, state, columns, details, firstRowIndex) {
  const { doc } = b;
  const runs = b.columnRuns(state, columns);
  const scores = state.scores;
  // Each row: its class, its caption, its text and its value under hypothesis h.
  const lines = [
    ['score-db', T.scoreDb, (h) => formatDb(scores.relative?.[h]), (h) => scores.relative?.[h]],
    [
      'score-legacy',
      T.scoreLegacy,
      (h) => formatPlainNumber(scores.legacy?.[h]),
      (h) => scores.legacy?.[h],
    ],
  ];
  if (state.showLegacyWeighted) {
    lines.push([
      'score-legacy-weighted',
      T.scoreLegacyWeighted,
      (h) => formatPlainNumber(scores.legacyWeighted?.[h]),
      (h) => scores.legacyWeighted?.[h],
    ]);
  }
  const foot = el(doc, 'tfoot');
  for (const [className, label, text, value] of lines) {
    const tr = el(doc, 'tr', state.scoresStale ? `${className} stale` : className);
    if (firstRowIndex !== null)
      tr.setAttribute('aria-rowindex', String(firstRowIndex + foot.rows.length));
    tr.append(scoreRowHeader(b, state, columns, label, text, value, foot.rows.length));
    for (const run of runs) {
      if (run.skip !== undefined) {
        tr.append(columnSpacer(doc, run.width));
        continue;
      }
      const h = columns[run.position];
      const shown = scores ? text(h) : '';
      const cell = el(doc, 'td', undefined, shown);
      cell.setAttribute('data-hypothesis', String(h));
      if (b.columnWindow !== null) {
        cell.setAttribute('aria-colindex', hypothesisColumn(run.position));
      }
      // A cell's text is not its name; named, it is read wherever the reader lands.
      if (shown !== '') cell.setAttribute('aria-label', spokenScore(shown));
      if (scores && scores.disagreement?.[h] === true) {
        cell.className = 'disagree';
        cell.title = T.disagree;
      }
      tr.append(cell);
    }
    // Empty under the details, Credibility, Relevance, Flag and the remove column.
    for (let i = 0; i < details.length + TRAILING_COLUMNS; i += 1) tr.append(el(doc, 'td'));
    numberColumns(b, tr, columns, details);
    foot.append(tr);
  }
  return foot;
}

// The indicators' own group, after the score rows in the document (the screen shows the
// table's foot last, print after the evidence): a heading row, then the rows in the same
// order and with the same cells and controls as the evidence. Drawn whole, never reused.
function indicatorBody(b, state, matrix, rows, columns, details, firstRowIndex) {
  const { doc } = b;
  const kept = { rows: b.rows, body: b.body, range: b.range, oldRows: b.oldRows };
  Object.assign(b, { rows: [], range: null, oldRows: null });
  const body = tableBody(b, state, matrix, rows, columns);
  body.className = 'indicators';
  const heading = el(doc, 'tr', 'indicator-group');
  const cell = th(doc, INDICATOR_TEXTS.group, undefined, 'rowgroup');
  cell.colSpan = 1 + b.columnRuns(state, columns).length + details.length + TRAILING_COLUMNS;
  heading.append(cell);
  body.append(heading, ...b.rows);
  if (firstRowIndex !== null) {
    for (const [k, tr] of [...body.rows].entries()) {
      tr.setAttribute('aria-rowindex', String(firstRowIndex + k));
    }
  }
  Object.assign(b, kept);
  return body;
}

function matrixTable(b, state, matrix) {
  const columns = hypothesisOrder(state, matrix);
  const order = evidenceOrder(matrix, state.scores, effectiveSort(state));
  const rows = order.filter((e) => !isIndicator(matrix.evidence[e]));
  const indicators = order.filter((e) => isIndicator(matrix.evidence[e]));
  const table = el(b.doc, 'table', 'matrix');
  table.setAttribute('role', 'grid');
  const details = detailColumns(state);
  table.append(
    tableHead(b, state, matrix, columns, details),
    tableBody(b, state, matrix, rows, columns),
  );
  if (!state.enterEvidence) {
    table.append(tableFoot(b, state, columns, details, b.range === null ? null : 3 + rows.length));
  }
  const footRows = table.tFoot ? table.tFoot.rows.length : 0;
  if (indicators.length > 0) {
    const first = b.range === null ? null : 3 + rows.length + footRows;
    table.append(indicatorBody(b, state, matrix, indicators, columns, details, first));
  }
  if (b.columnWindow !== null) {
    table.setAttribute('aria-colcount', String(columnCount(columns, details)));
  }
  // Assistive technology learns the whole size of a matrix drawn in part.
  if (b.range !== null) {
    const indicatorRows = indicators.length > 0 ? 1 + indicators.length : 0;
    table.setAttribute('aria-rowcount', String(2 + rows.length + footRows + indicatorRows));
  }
  const wrap = el(b.doc, 'div', 'matrix-wrap');
  wrap.append(table);
  return wrap;
}

export function content(b, state) {
  const { doc } = b;
  const matrix = currentMatrix(state);
  const fragment = doc.createDocumentFragment();
  if (state.error !== null && state.error !== undefined && state.error !== '') {
    fragment.append(errorBar(b, state));
  }
  fragment.append(toolbar(b, state, matrix));
  if (state.enterEvidence) fragment.append(notice(doc, 'mode-strip', T.modeStrip));
  if (!matrix) {
    fragment.append(emptyState(doc));
    return fragment;
  }
  if (matrix.ratingsQuestion === 'legacyConsistency') fragment.append(importBanner(b));
  if (state.team) fragment.append(teamStripPart(b, state, matrix));
  fragment.append(matrixTable(b, state, matrix), legend(doc));
  if (!state.enterEvidence) {
    fragment.append(el(doc, 'p', 'db-explanation', T.explanation));
    if (state.decisive) fragment.append(decisivePanel(b, matrix, state.decisive));
    if (state.robustness) fragment.append(robustnessPanel(b, matrix, state.robustness));
    if (state.watch) fragment.append(watchPanel(b, matrix, state.watch));
    if (state.sources) fragment.append(sourcesPanel(b, matrix, state.sources));
    if (state.team?.matterShown && state.team.result) {
      fragment.append(teamMatterPanel(b, state, matrix));
    }
  }
  return fragment;
}
