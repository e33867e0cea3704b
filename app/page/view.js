// The whole visible page apart from the rating panel and the dialogs, drawn from the
// PageState on every render. The content is built anew into a fragment, except that the
// matrix table on screen stays and keeps every row, head, foot and page part that shows
// the same as before (rating cells are updated in place); the result is the tree a full
// rebuild would give. Focus, caret and the matrix scroll position are carried over by
// `data-key`: the focused field is committed first, then put back on the new elements.
// A long matrix has only the rows around its scroll position drawn (row-window.js); the
// window follows scrolling, and printing draws every row.
//
// The view never edits the state itself (apart from `renderedGeneration` and through
// the commit); every listener calls one of the controller's handlers. There is one
// delegated listener per kind of event, on the `div.ui` container, so that a rebuild of
// tens of thousands of cells attaches nothing.

import { currentMatrix, columnIndex } from './state.js';
import { SORT_KEYS, effectiveSort, evidenceOrder, hypothesisOrder } from './order.js';
import { WINDOW_MIN_ROWS, bodyRuns, windowCovers, windowRange } from './row-window.js';
import {
  DIRTY_MARK,
  GRADE_OPTIONS,
  RATING_LEVELS,
  SCHEME_OPTIONS,
  UNTITLED_FILE_NAME,
  VIEW_TEXTS as T,
  baseName,
  decisiveLineText,
  evidenceLabel,
  flagSymbol,
  formatDb,
  formatPlainNumber,
  ratingLevel,
  smallestMarginText,
} from './texts.js';

/** Column widths never go below this while dragging, in pixels. */
export const MIN_COLUMN_WIDTH = 24;
/** Taken as the start width of a header cell that reports none. */
const FALLBACK_COLUMN_WIDTH = 80;
/** The height of a body row until one on screen can be measured, in pixels. */
const DEFAULT_ROW_HEIGHT = 27;
/** The matrix area's height limit below the window height, in pixels. */
const WRAP_HEIGHT_MARGIN = 140;

// The handlers and state of the last render of each container, read by its listeners.
const bindings = new WeakMap();
// What each evidence row shows, so that the next render can keep it when nothing changed.
const shownRows = new WeakMap();
// The rows of a long matrix drawn in each container, as `drawnRows` chose them, or null
// when every row is drawn.
const drawnWindows = new WeakMap();
// A body row's height as last measured in each container; rows all have the same.
const rowHeights = new WeakMap();
// True while a commit runs: the handler it calls re-renders, and that rebuild must not
// commit again.
let committing = false;

// ---- Texts derived from the state (shared with the exports) ---------------------

function isIndex(i, length) {
  return Number.isInteger(i) && i >= 0 && i < length;
}

/** The row's number text, or its position + 1 when the row no longer exists. */
function rowNumber(matrix, row) {
  return isIndex(row, matrix.evidence.length) ? matrix.evidence[row].number : String(row + 1);
}

/**
 * The decisive-evidence panel's lines, `{text, tooltip}` in the result's order. A row or
 * leader that names nothing is shown by number and as an empty name.
 */
export function decisiveLines(matrix, carrying) {
  const rows = Array.isArray(carrying?.rows) ? carrying.rows : [];
  return rows.map((entry) => {
    const row = entry?.row;
    const leader = entry?.leader;
    const name = isIndex(leader, matrix.hypotheses.length) ? matrix.hypotheses[leader].name : '';
    return {
      text: decisiveLineText(rowNumber(matrix, row), name, entry?.margin, entry?.flips === true),
      tooltip: isIndex(row, matrix.evidence.length) ? matrix.evidence[row].name : '',
    };
  });
}

/** The single line shown when no row is decisive. */
export function noDecisiveLine(matrix, carrying) {
  const smallest = carrying?.smallestMargin;
  if (!Array.isArray(smallest) || smallest.length !== 2) return T.noDecisive;
  return smallestMarginText(rowNumber(matrix, smallest[0]), smallest[1]);
}

/** The toolbar's file name and its tooltip. */
export function fileNameTexts(state) {
  const name = baseName(state.path) ?? UNTITLED_FILE_NAME;
  return {
    text: state.dirty ? name + DIRTY_MARK : name,
    tooltip: state.path ? state.path : name,
  };
}

// ---- Element building ----------------------------------------------------------

function el(doc, tag, className, text) {
  const node = doc.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined) node.textContent = text;
  return node;
}

const ROW_KEY = /^(?:cell|ev-name|cred|rel|flag|ev-remove):(0|[1-9][0-9]*)(?::|$)/;

/** The evidence row a key of a row's element names, or null. */
function rowOfKey(key) {
  const match = ROW_KEY.exec(key);
  return match ? Number(match[1]) : null;
}

// Remembers the elements the rebuild must find again (the focused key, the selected
// cell) as they are created, instead of searching tens of thousands of nodes afterwards.
class Build {
  constructor(doc, wantedKeys, oldRows, { drawn = null, keepAll = false } = {}) {
    this.doc = doc;
    this.wanted = wantedKeys;
    this.found = new Map();
    // Evidence rows of the table on screen, by evidence index, offered for reuse.
    this.oldRows = oldRows;
    // The evidence rows in their order, reused or new, with the spacers between them.
    this.rows = [];
    this.body = null;
    // The positions of a long matrix to draw, `[first, end)`, or null for all; and the
    // height of a row, which the spacers for the others take.
    this.range = drawn?.range ?? null;
    this.rowHeight = drawn?.rowHeight ?? 0;
    // Moving the window over an unchanged state: rows on screen are kept as they are.
    this.keepAll = keepAll;
  }

  // A row already on screen that shows `signature` apart from its rating cells, or null.
  // Cells whose rating or selection changed are brought up to date in place. The row's
  // wanted keys are recorded as if it had just been built.
  reusedRow(e, signature, fields, cells) {
    const old = this.oldRows?.get(e);
    if (old && this.keepAll) {
      this.oldRows.delete(e);
      return old.tr;
    }
    if (!old || old.signature !== signature) return null;
    // A field can hold a value the state refused; a fresh row would show the state's.
    const [name, credibility, relevance] = fields;
    if (old.name.value !== name || old.cred.value !== credibility || old.rel.value !== relevance) {
      return null;
    }
    this.oldRows.delete(e);
    const shown = shownRows.get(old.tr);
    for (let i = 0; i < cells.length; i += 1) {
      if (shown.cells[i].className === cells[i].className) continue;
      const cell = old.tr.cells[i + 1];
      cell.className = cells[i].className;
      cell.textContent = cells[i].symbol;
      cell.tabIndex = cells[i].selected ? 0 : -1;
    }
    shown.cells = cells;
    for (const key of this.wanted) {
      if (rowOfKey(key) !== e) continue;
      const node = old.tr.querySelector(`[data-key="${key}"]`);
      if (node) this.found.set(key, node);
    }
    return old.tr;
  }

  keyed(node, key) {
    node.setAttribute('data-key', key);
    if (this.wanted.has(key)) this.found.set(key, node);
    return node;
  }

  button(key, text, { label, title, className, disabled } = {}) {
    const node = this.keyed(el(this.doc, 'button', className, text), key);
    node.type = 'button';
    if (label !== undefined) node.setAttribute('aria-label', label);
    if (title !== undefined) node.title = title;
    if (disabled) node.disabled = true;
    return node;
  }

  textField(key, value, label) {
    const node = this.keyed(el(this.doc, 'input'), key);
    node.type = 'text';
    node.value = value;
    node.autocomplete = 'off';
    // Right-to-left names read and align as such, whatever the page's direction.
    node.dir = 'auto';
    node.setAttribute('aria-label', label);
    return node;
  }

  select(key, options, selected) {
    const node = this.keyed(el(this.doc, 'select'), key);
    for (const [value, text] of options) {
      const option = el(this.doc, 'option', undefined, text);
      option.value = value;
      if (value === selected) option.selected = true;
      node.append(option);
    }
    return node;
  }
}

// ---- Content -------------------------------------------------------------------

function errorBar(b, state) {
  const bar = el(b.doc, 'div', 'error-bar');
  bar.setAttribute('role', 'alert');
  bar.append(el(b.doc, 'span', 'error-text', String(state.error)), b.button('error-dismiss', T.dismiss));
  return bar;
}

function group(b, area, caption, ...controls) {
  const node = el(b.doc, 'div', 'tb-group');
  node.setAttribute('data-area', area);
  node.setAttribute('role', 'group');
  node.setAttribute('aria-label', caption);
  const label = el(b.doc, 'span', 'tb-caption', caption);
  label.setAttribute('aria-hidden', 'true');
  node.append(label, ...controls);
  return node;
}

function pressed(node, on) {
  node.setAttribute('aria-pressed', on ? 'true' : 'false');
  return node;
}

function toolbar(b, state, matrix) {
  const { doc } = b;
  const none = !matrix;
  const matrices = Array.isArray(state.project?.matrices) ? state.project.matrices : [];

  const matrixSelect = b.select(
    'matrix-select',
    matrices.map((m, i) => [String(i), m.name]),
    String(state.activeMatrix),
  );
  matrixSelect.title = T.matrixSelectTooltip;
  // A tooltip alone is no dependable name for assistive technology.
  matrixSelect.setAttribute('aria-label', T.matrixSelectTooltip);
  matrixSelect.disabled = matrices.length === 0;
  const matrixName = b.textField('matrix-name', matrix ? matrix.name : '', T.matrixNameLabel);
  matrixName.disabled = none;

  const fileName = fileNameTexts(state);
  const file = el(doc, 'span', 'file-name', fileName.text);
  file.title = fileName.tooltip;

  const scoresOff = none || state.enterEvidence;
  const sortLabel = el(doc, 'label', 'sort-label', T.sortLabel);
  sortLabel.htmlFor = 'sort-select';
  const sort = b.select(
    'sort-select',
    SORT_KEYS.map(({ key, label }) => [key, label]),
    effectiveSort(state),
  );
  sort.id = 'sort-select';
  sort.setAttribute('aria-label', T.sortLabel);
  sort.disabled = scoresOff;
  const carryingShown = Boolean(state.carrying) && !state.enterEvidence;

  const scheme = b.select(
    'scheme-select',
    SCHEME_OPTIONS.map((name) => [name, name]),
    state.scheme,
  );
  scheme.setAttribute('aria-label', T.schemeLabel);

  const narrowBreak = el(doc, 'div', 'tb-break tb-break-narrow');
  const bar = el(doc, 'div', 'toolbar');
  bar.append(
    group(
      b,
      'matrix',
      T.groupMatrix,
      matrixSelect,
      matrixName,
      b.button('duplicate-matrix', T.duplicate, { disabled: none }),
    ),
    group(
      b,
      'add',
      T.groupAdd,
      b.button('add-evidence', T.addEvidence, { label: T.addEvidenceLabel, disabled: none }),
      b.button('add-hypothesis', T.addHypothesis, { label: T.addHypothesisLabel, disabled: none }),
    ),
    file,
    el(doc, 'div', 'tb-break'),
    group(
      b,
      'mode',
      T.groupMode,
      b.button('enter-evidence', state.enterEvidence ? T.showScores : T.enterEvidence),
    ),
    group(
      b,
      'scores',
      T.groupScores,
      sortLabel,
      sort,
      pressed(b.button('rank-hypotheses', T.rankHypotheses, { disabled: scoresOff }), state.rankHypotheses),
      pressed(b.button('carrying-btn', T.carrying, { disabled: scoresOff }), carryingShown),
    ),
    group(b, 'colours', T.groupColours, scheme),
    narrowBreak,
  );
  return bar;
}

function notice(doc, className, text) {
  const node = el(doc, 'div', className, text);
  node.setAttribute('role', 'status');
  return node;
}

function importBanner(b) {
  const banner = notice(b.doc, 'import-banner');
  banner.append(el(b.doc, 'span', 'banner-text', T.importBanner), b.button('mark-reviewed', T.markReviewed));
  return banner;
}

function th(doc, text, className) {
  const cell = el(doc, 'th', className, text);
  cell.scope = 'col';
  return cell;
}

function tableHead(b, matrix, columns) {
  const { doc } = b;
  const groupRow = el(doc, 'tr', 'group-row');
  groupRow.append(el(doc, 'th'));
  if (columns.length > 0) {
    const hyps = th(doc, T.groupHypotheses);
    hyps.scope = 'colgroup';
    hyps.colSpan = columns.length;
    groupRow.append(hyps);
  }
  const quality = th(doc, T.groupEvidenceQuality);
  quality.scope = 'colgroup';
  quality.colSpan = 3;
  groupRow.append(quality, el(doc, 'th'));

  const headRow = el(doc, 'tr', 'head-row');
  headRow.append(th(doc, T.evidence));
  for (const h of columns) {
    const cell = th(doc);
    cell.setAttribute('data-hypothesis', String(h));
    const c = columnIndex(matrix, h);
    const width = c === null ? '' : matrix.columns[c].width;
    // Set through the style object, which takes a valid length or nothing at all.
    if (typeof width === 'string' && width !== '') cell.style.width = `${width}px`;
    const head = el(doc, 'div', 'hyp-head');
    head.append(
      b.textField(`hyp-name:${h}`, matrix.hypotheses[h].name, T.hypothesisNameLabel),
      b.button(`hyp-remove:${h}`, T.remove, {
        className: 'remove',
        label: T.removeHypothesis,
        title: T.removeHypothesis,
      }),
    );
    const handle = el(doc, 'span', 'resize-handle');
    handle.setAttribute('data-resize', String(h));
    cell.append(head, handle);
    headRow.append(cell);
  }
  headRow.append(th(doc, T.credibility), th(doc, T.relevance), th(doc, T.flag, 'flag'), el(doc, 'th'));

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
  for (const grade of GRADE_OPTIONS) {
    const option = el(doc, 'option', undefined, grade);
    option.value = grade;
    select.append(option);
  }
  return select;
}

function gradeCell(b, prototype, key, grade) {
  const select = b.keyed(prototype.cloneNode(true), key);
  select.setAttribute('aria-label', key);
  select.value = grade;
  const cell = el(b.doc, 'td', 'grade');
  cell.append(select);
  return cell;
}

function tableBody(b, state, matrix, rows, columns) {
  const { doc } = b;
  const body = el(doc, 'tbody');
  const showFlips = !state.enterEvidence;
  const unreviewed = matrix.ratingsQuestion === 'legacyConsistency' ? ' unreviewed' : '';
  const selected = state.selection;
  const gradePrototype = gradeSelectPrototype(doc);
  // One finished cell per rating, cloned with its class, role, tab stop and symbol, so
  // that each of the many cells needs only its indices.
  const columnTexts = columns.map(String);
  const cellPrototypes = new Map();
  for (const level of RATING_LEVELS) {
    const cell = el(doc, 'td', `cell ${level.className}${unreviewed}`, level.symbol);
    cell.setAttribute('role', 'gridcell');
    cell.tabIndex = -1;
    cellPrototypes.set(level, cell);
  }

  const columnsText = columnTexts.join(',');
  // The selected row and the row of the focused element are drawn wherever they are.
  const pinnedRows = selected ? [selected.evidence] : [];
  for (const key of b.wanted) pinnedRows.push(rowOfKey(key));
  const pinned = pinnedRows.filter((e) => e !== null).map((e) => rows.indexOf(e));
  for (const run of bodyRuns(rows.length, b.range, pinned)) {
    if (run.skip !== undefined) {
      b.rows.push(spacerRow(doc, run.skip * b.rowHeight, columns.length));
      continue;
    }
    const e = rows[run.position];
    const rowIndex = b.range === null ? null : String(3 + run.position);
    const row = matrix.evidence[e];
    const flip = showFlips && state.flipRows.has(e);
    const values = Array.isArray(row.values) ? row.values : [];
    const cells = columns.map((h) => {
      const level = ratingLevel(values[h]);
      const on = selected !== null && selected.evidence === e && selected.hypothesis === h;
      const className = `cell ${level.className}${unreviewed}${on ? ' selected' : ''}`;
      return { className, symbol: level.symbol, selected: on };
    });
    // Everything the row shows apart from its rating cells; a row on screen that shows
    // the same is kept, with only its changed cells updated.
    const signature = JSON.stringify([
      columnsText,
      flip,
      row.number,
      row.name,
      row.notes,
      row.flag,
      row.credibility,
      row.relevance,
    ]);
    const kept = b.reusedRow(e, signature, [row.name, row.credibility, row.relevance], cells);
    if (kept) {
      if (rowIndex === null) kept.removeAttribute('aria-rowindex');
      else kept.setAttribute('aria-rowindex', rowIndex);
      b.rows.push(kept);
      continue;
    }
    const tr = el(doc, 'tr', flip ? 'flip' : undefined);
    const es = String(e);
    tr.setAttribute('data-evidence', es);
    if (rowIndex !== null) tr.setAttribute('aria-rowindex', rowIndex);

    const header = el(doc, 'th');
    header.scope = 'row';
    const name = b.textField(`ev-name:${e}`, row.name, T.evidenceNameLabel);
    name.title = row.notes;
    header.append(el(doc, 'span', 'ev-number', evidenceLabel(row.number)), name);
    tr.append(header);

    for (let i = 0; i < columns.length; i += 1) {
      const h = columns[i];
      const cell = cellPrototypes.get(ratingLevel(values[h])).cloneNode(true);
      cell.setAttribute('data-evidence', es);
      cell.setAttribute('data-hypothesis', columnTexts[i]);
      b.keyed(cell, `cell:${es}:${columnTexts[i]}`);
      if (selected !== null && selected.evidence === e && selected.hypothesis === h) {
        cell.classList.add('selected');
        cell.tabIndex = 0;
      }
      tr.append(cell);
    }

    const flag = el(doc, 'td', 'flag');
    flag.append(b.button(`flag:${e}`, flagSymbol(row.flag)));
    const remove = el(doc, 'td');
    remove.append(
      b.button(`ev-remove:${e}`, T.remove, {
        className: 'remove',
        label: T.removeEvidence,
        title: T.removeEvidence,
      }),
    );
    const cred = gradeCell(b, gradePrototype, `cred:${e}`, row.credibility);
    const rel = gradeCell(b, gradePrototype, `rel:${e}`, row.relevance);
    tr.append(cred, rel, flag, remove);
    shownRows.set(tr, { signature, cells, name, cred: cred.firstChild, rel: rel.firstChild });
    b.rows.push(tr);
  }
  // The rows go into this body, or into the one on screen when the table is patched.
  b.body = body;
  return body;
}

// Stands for `height` pixels of rows left out of a long matrix.
function spacerRow(doc, height, columnCount) {
  const tr = el(doc, 'tr', 'row-spacer');
  tr.setAttribute('aria-hidden', 'true');
  const cell = el(doc, 'td');
  cell.colSpan = columnCount + 5;
  cell.style.height = `${height}px`;
  tr.append(cell);
  return tr;
}

function tableFoot(doc, state, columns, firstRowIndex) {
  const scores = state.scores;
  const lines = [
    ['score-db', T.scoreDb, (h) => formatDb(scores.relative?.[h])],
    ['score-legacy', T.scoreLegacy, (h) => formatPlainNumber(scores.legacy?.[h])],
  ];
  if (state.showLegacyWeighted) {
    lines.push([
      'score-legacy-weighted',
      T.scoreLegacyWeighted,
      (h) => formatPlainNumber(scores.legacyWeighted?.[h]),
    ]);
  }
  const foot = el(doc, 'tfoot');
  for (const [className, label, text] of lines) {
    const tr = el(doc, 'tr', state.scoresStale ? `${className} stale` : className);
    if (firstRowIndex !== null) tr.setAttribute('aria-rowindex', String(firstRowIndex + foot.rows.length));
    const header = el(doc, 'th', undefined, label);
    header.scope = 'row';
    tr.append(header);
    for (const h of columns) {
      const cell = el(doc, 'td', undefined, scores ? text(h) : '');
      cell.setAttribute('data-hypothesis', String(h));
      if (scores && scores.disagreement?.[h] === true) {
        cell.className = 'disagree';
        cell.title = T.disagree;
      }
      tr.append(cell);
    }
    for (let i = 0; i < 4; i += 1) tr.append(el(doc, 'td'));
    foot.append(tr);
  }
  return foot;
}

function matrixTable(b, state, matrix) {
  const columns = hypothesisOrder(state, matrix);
  const rows = evidenceOrder(matrix, state.scores, effectiveSort(state));
  const table = el(b.doc, 'table', 'matrix');
  table.setAttribute('role', 'grid');
  table.append(tableHead(b, matrix, columns), tableBody(b, state, matrix, rows, columns));
  if (!state.enterEvidence) {
    table.append(tableFoot(b.doc, state, columns, b.range === null ? null : 3 + rows.length));
  }
  // Assistive technology learns the whole size of a matrix drawn in part.
  if (b.range !== null) {
    const footRows = table.tFoot ? table.tFoot.rows.length : 0;
    table.setAttribute('aria-rowcount', String(2 + rows.length + footRows));
  }
  const wrap = el(b.doc, 'div', 'matrix-wrap');
  wrap.append(table);
  return wrap;
}

function legend(doc) {
  const list = el(doc, 'div', 'legend');
  list.setAttribute('role', 'list');
  list.setAttribute('aria-label', T.legendLabel);
  for (const level of RATING_LEVELS) {
    const item = el(doc, 'span', 'legend-item');
    item.setAttribute('role', 'listitem');
    item.append(el(doc, 'span', `swatch ${level.className}`), `${level.symbol}  ${level.label}`);
    list.append(item);
  }
  return list;
}

function decisivePanel(doc, matrix, carrying) {
  const panel = el(doc, 'aside', 'carrying');
  panel.setAttribute('aria-label', T.carrying);
  panel.append(el(doc, 'h2', undefined, T.carrying));
  const lines = decisiveLines(matrix, carrying);
  if (lines.length === 0) {
    panel.append(el(doc, 'p', 'carrying-line', noDecisiveLine(matrix, carrying)));
    return panel;
  }
  const list = el(doc, 'ul');
  for (const line of lines) {
    const item = el(doc, 'li', 'carrying-line', line.text);
    item.title = line.tooltip;
    list.append(item);
  }
  panel.append(list);
  return panel;
}

function emptyState(doc) {
  const node = el(doc, 'div', 'empty-state');
  node.append(el(doc, 'p', 'no-matrix', T.noMatrix), el(doc, 'p', 'no-matrix-hint', T.noMatrixHint));
  return node;
}

function content(b, state) {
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
  fragment.append(matrixTable(b, state, matrix), legend(doc));
  if (!state.enterEvidence) {
    fragment.append(el(doc, 'p', 'db-explanation', T.explanation));
    if (state.carrying) fragment.append(decisivePanel(doc, matrix, state.carrying));
  }
  return fragment;
}

// ---- Rebuild -------------------------------------------------------------------

function isTextField(node) {
  if (!node) return false;
  if (node.tagName === 'TEXTAREA') return true;
  return node.tagName === 'INPUT' && node.type === 'text';
}

function isContainer(node) {
  return node.tagName === 'DIV' && node.classList.contains('ui');
}

function container(root) {
  for (const child of root.children) {
    if (isContainer(child)) return child;
  }
  const ui = el(root.ownerDocument, 'div', 'ui');
  root.prepend(ui);
  listen(ui);
  return ui;
}

function shownTable(ui) {
  return ui.querySelector(':scope > .matrix-wrap > table.matrix');
}

function rowsOf(table) {
  const rows = new Map();
  const body = table.tBodies[0];
  if (!body) return rows;
  for (const tr of body.rows) {
    const shown = shownRows.get(tr);
    if (shown) rows.set(Number(tr.getAttribute('data-evidence')), { tr, ...shown });
  }
  return rows;
}

// Puts the new content in place around the matrix table on screen, which stays: its
// unchanged rows keep their style and layout, which for a large matrix is most of the
// cost of a render. The result is the same tree a full replacement would give.
function patchTable(ui, oldTable, fragment, newWrap, build) {
  const newTable = newWrap.firstChild;
  const rowCount = newTable.getAttribute('aria-rowcount');
  if (rowCount === null) oldTable.removeAttribute('aria-rowcount');
  else oldTable.setAttribute('aria-rowcount', rowCount);
  const body = oldTable.tBodies[0];
  arrange(oldTable, [
    keptOr(build, oldTable.tHead, newTable.tHead),
    body,
    keptOr(build, oldTable.tFoot, newTable.tFoot),
  ]);
  arrange(body, build.rows);

  const oldWrap = oldTable.parentNode;
  const before = new Map();
  for (const child of ui.children) {
    if (child !== oldWrap) before.set(child.outerHTML, child);
  }
  const children = [...fragment.children].map((child) =>
    child === newWrap ? oldWrap : keptOr(build, before.get(child.outerHTML), child),
  );
  arrange(ui, children);
}

// Makes `nodes` (nulls skipped) the children of `parent`, moving only what is out of place:
// nodes that keep their order are not moved, so a focused one keeps its focus.
function arrange(parent, nodes) {
  const wanted = new Set(nodes);
  for (let child = parent.firstChild; child; ) {
    const next = child.nextSibling;
    if (!wanted.has(child)) child.remove();
    child = next;
  }
  let at = parent.firstChild;
  for (const node of nodes) {
    if (!node) continue;
    if (node === at) at = at.nextSibling;
    else parent.insertBefore(node, at);
  }
  while (at) {
    const next = at.nextSibling;
    at.remove();
    at = next;
  }
}

function fieldValues(node) {
  return [...node.querySelectorAll('input, select')].map((field) => field.value);
}

// The element on screen when it shows exactly what the fresh one does, else the fresh one.
function keptOr(build, old, fresh) {
  if (!old || !fresh || old.outerHTML !== fresh.outerHTML) return fresh;
  const oldValues = fieldValues(old);
  const freshValues = fieldValues(fresh);
  if (oldValues.some((value, i) => value !== freshValues[i])) return fresh;
  for (const [key, node] of build.found) {
    if (fresh.contains(node)) build.found.set(key, old.querySelector(`[data-key="${key}"]`));
  }
  return old;
}

/**
 * Draws the page for `state` into `root`. With `focusSelection`, the selected cell takes
 * the focus afterwards (scrolling it into view); otherwise focus, caret and selection
 * stay on the element with the same `data-key`, without scrolling.
 */
export function renderView(root, state, handlers, { focusSelection = false, allRows = false } = {}) {
  const doc = root.ownerDocument;
  commitFocused(doc, state, handlers);

  // Read everything that needs layout before the replacement, write it after.
  let focusKey = null;
  let range = null;
  const active = doc.activeElement;
  if (active && active !== doc.body && root.contains(active) && active.hasAttribute('data-key')) {
    focusKey = active.getAttribute('data-key');
    if (isTextField(active)) {
      range = [active.selectionStart, active.selectionEnd, active.selectionDirection];
    }
  }
  const ui = container(root);
  bindings.set(ui, { state, handlers });
  let scroll = null;
  const sameGeneration = state.generation === state.renderedGeneration;
  if (sameGeneration) {
    const wrap = ui.querySelector(':scope > .matrix-wrap');
    if (wrap) scroll = [wrap.scrollTop, wrap.scrollLeft];
  }
  if (doc.body && doc.body.getAttribute('data-scheme') !== state.scheme) {
    doc.body.setAttribute('data-scheme', state.scheme);
  }

  const selectionKey = state.selection
    ? `cell:${state.selection.evidence}:${state.selection.hypothesis}`
    : null;
  const wanted = new Set();
  if (focusKey !== null) wanted.add(focusKey);
  if (focusSelection && selectionKey) wanted.add(selectionKey);
  const oldTable = sameGeneration ? shownTable(ui) : null;
  const matrix = currentMatrix(state);
  const scrollTop = scroll ? scroll[0] : 0;
  const drawn = allRows || !matrix ? null : drawnRows(root, ui, matrix.evidence.length, scrollTop);
  const build = new Build(doc, wanted, oldTable ? rowsOf(oldTable) : null, { drawn });
  const fragment = content(build, state);
  const newWrap = build.body ? build.body.parentNode.parentNode : null;
  const patched = oldTable !== null && newWrap !== null;
  if (patched) {
    patchTable(ui, oldTable, fragment, newWrap, build);
  } else {
    build.body?.append(...build.rows);
    ui.replaceChildren(fragment);
  }
  state.renderedGeneration = state.generation;
  drawnWindows.set(ui, drawn);

  // Writing a scroll offset lays the new content out at once; at the top left there is
  // nothing to write, and the layout is left to the next frame.
  // A patched table keeps its scroll container, and with it the position.
  if (!patched && scroll && (scroll[0] !== 0 || scroll[1] !== 0)) {
    const wrap = ui.querySelector(':scope > .matrix-wrap');
    if (wrap) {
      wrap.scrollTop = scroll[0];
      wrap.scrollLeft = scroll[1];
    }
  }
  if (focusSelection && selectionKey && build.found.has(selectionKey)) {
    build.found.get(selectionKey).focus();
    return;
  }
  const target = focusKey === null ? null : build.found.get(focusKey);
  if (!target) return;
  target.focus({ preventScroll: true });
  if (range && isTextField(target)) {
    try {
      target.setSelectionRange(range[0], range[1], range[2] ?? 'none');
    } catch {
      // A field without a selection range keeps the plain focus.
    }
  }
}

// ---- Rows of a long matrix ---------------------------------------------------------

// What choosing the drawn rows needs, read before the page changes: a body row's height
// (none without a layout, as in a document that is never shown: then every row is
// drawn), the matrix area's greatest height, and its scroll offset.
function layoutOf(root, ui, scrollTop, { measure = false } = {}) {
  let rowHeight = measure ? 0 : rowHeights.get(ui) ?? 0;
  if (!(rowHeight > 0)) {
    const row = ui.querySelector(':scope > .matrix-wrap > table.matrix > tbody > tr[data-evidence]');
    rowHeight = row ? row.getBoundingClientRect().height : 0;
    if (rowHeight > 0) rowHeights.set(ui, rowHeight);
    else if (!row && root.getBoundingClientRect().height > 0) rowHeight = DEFAULT_ROW_HEIGHT;
  }
  const view = root.ownerDocument.defaultView;
  const viewport = Math.max((view?.innerHeight ?? 0) - WRAP_HEIGHT_MARGIN, rowHeight);
  return { rowHeight, viewport, scrollTop };
}

// The rows to draw of a matrix of `count` rows scrolled by `scrollTop` (`range`), with
// the row height the spacers take and the layout it was chosen for; null to draw all.
// Only a matrix long enough to be drawn in part is measured: measuring lays the page out
// at once, which at start-up would hold the first paint back.
function drawnRows(root, ui, count, scrollTop, options) {
  if (count <= WINDOW_MIN_ROWS) return null;
  const layout = layoutOf(root, ui, scrollTop, options);
  const range = windowRange(count, layout);
  return range && { range, rowHeight: layout.rowHeight, layout };
}

/**
 * Moves the drawn part of a long matrix to where its area is scrolled, keeping the rows
 * on screen; runs on every scroll of the matrix area and on window resizes. The state is
 * the one of the last render, so rows already drawn are right as they stand.
 */
export function followScroll(root) {
  const ui = [...root.children].find(isContainer);
  if (ui) followScrollIn(ui);
}

function followScrollIn(ui) {
  const shown = drawnWindows.get(ui);
  const binding = bindings.get(ui);
  const table = shownTable(ui);
  if (!shown || !binding || !table || !table.tBodies[0]) return;
  const { state } = binding;
  const matrix = currentMatrix(state);
  if (!matrix || state.generation !== state.renderedGeneration) return;
  // Scrolling has laid the page out, so measuring costs nothing here.
  const count = matrix.evidence.length;
  const drawn = drawnRows(ui.parentNode, ui, count, table.parentNode.scrollTop, { measure: true });
  if (!drawn || !(drawn.rowHeight > 0)) return;
  // Spacers sized by a guessed height are redrawn once the real one is known.
  if (shown.rowHeight === drawn.rowHeight && windowCovers(shown.range, count, drawn.layout)) return;

  const doc = ui.ownerDocument;
  const active = doc.activeElement;
  const wanted = new Set();
  if (active && table.contains(active) && active.hasAttribute('data-key')) {
    wanted.add(active.getAttribute('data-key'));
  }
  const build = new Build(doc, wanted, rowsOf(table), { drawn, keepAll: true });
  const columns = hypothesisOrder(state, matrix);
  const rows = evidenceOrder(matrix, state.scores, effectiveSort(state));
  tableBody(build, state, matrix, rows, columns);
  arrange(table.tBodies[0], build.rows);
  drawnWindows.set(ui, drawn);
}

// ---- Commit of the focused field -------------------------------------------------

const WHOLE = /^(0|[1-9][0-9]*)$/;

function indexAfter(key, prefix) {
  const text = key.slice(prefix.length);
  return WHOLE.test(text) ? Number(text) : null;
}

function commitValue(state, handlers, key, value) {
  const matrix = currentMatrix(state);
  if (!matrix) return;
  if (key === 'matrix-name') {
    if (value !== matrix.name) handlers.setMatrixName?.(value);
    return;
  }
  for (const [prefix, list, field, handler] of [
    ['hyp-name:', matrix.hypotheses, 'name', 'setHypothesisName'],
    ['ev-name:', matrix.evidence, 'name', 'setEvidenceName'],
    ['editor-notes:', matrix.evidence, 'notes', 'setEvidenceNotes'],
  ]) {
    if (!key.startsWith(prefix)) continue;
    const i = indexAfter(key, prefix);
    if (i !== null && i < list.length && list[i][field] !== value) handlers[handler]?.(i, value);
    return;
  }
}

function commitFocused(doc, state, handlers) {
  if (committing || state.generation !== state.renderedGeneration) return;
  const active = doc?.activeElement;
  if (!active || !active.hasAttribute?.('data-key') || typeof active.value !== 'string') return;
  committing = true;
  try {
    commitValue(state, handlers, active.getAttribute('data-key'), active.value);
  } finally {
    committing = false;
  }
}

/**
 * Commits the focused text field (a name, or the rating panel's notes) through the
 * handlers, so that a half-typed text survives whatever comes next.
 */
export function commitFocusedField(state, handlers, doc = globalThis.document) {
  commitFocused(doc, state, handlers);
}

// ---- Listeners -----------------------------------------------------------------

function keyedTarget(event, ui) {
  const node = event.target?.closest?.('[data-key]');
  return node && ui.contains(node) ? node : null;
}

function cellIndices(node) {
  return [Number(node.getAttribute('data-evidence')), Number(node.getAttribute('data-hypothesis'))];
}

const CLICKS = {
  'error-dismiss': (hd) => hd.dismissError?.(),
  'duplicate-matrix': (hd) => hd.duplicateMatrix?.(),
  'add-evidence': (hd) => hd.addEvidence?.(),
  'add-hypothesis': (hd) => hd.addHypothesis?.(),
  'enter-evidence': (hd) => hd.toggleEnterEvidence?.(),
  'rank-hypotheses': (hd) => hd.toggleRankHypotheses?.(),
  'carrying-btn': (hd) => hd.requestCarrying?.(),
  'mark-reviewed': (hd) => hd.markReviewed?.(),
};

const INDEXED_CLICKS = {
  'hyp-remove:': (hd, i) => hd.removeHypothesis?.(i),
  'ev-remove:': (hd, i) => hd.removeEvidence?.(i),
  'flag:': (hd, i) => hd.cycleFlag?.(i),
};

function onClick(ui, event) {
  const node = keyedTarget(event, ui);
  const binding = bindings.get(ui);
  if (!node || !binding || node.disabled) return;
  const { state, handlers } = binding;
  const key = node.getAttribute('data-key');
  if (key.startsWith('cell:')) {
    // A press of the mouse opened it already; a click without a click count comes
    // from the keyboard or assistive technology.
    if (event.detail === 0) handlers.openCell?.(...cellIndices(node));
    return;
  }
  if (node.tagName !== 'BUTTON') return;
  let action = CLICKS[key];
  if (!action) {
    for (const [prefix, run] of Object.entries(INDEXED_CLICKS)) {
      if (!key.startsWith(prefix)) continue;
      const i = indexAfter(key, prefix);
      if (i !== null) action = (hd) => run(hd, i);
      break;
    }
  }
  if (!action) return;
  // A name still being typed belongs to the row or column it was typed for: commit it
  // before the action can move or remove what its index names.
  commitFocused(ui.ownerDocument, state, handlers);
  action(bindings.get(ui).handlers);
}

function onChange(ui, event) {
  const node = keyedTarget(event, ui);
  const binding = bindings.get(ui);
  if (!node || !binding) return;
  const key = node.getAttribute('data-key');
  const value = node.value;
  const { handlers } = binding;
  if (key === 'matrix-select') {
    if (WHOLE.test(value)) handlers.switchMatrix?.(Number(value));
  } else if (key === 'sort-select') {
    handlers.setSort?.(value);
  } else if (key === 'scheme-select') {
    handlers.setScheme?.(value);
  } else if (key.startsWith('cred:') || key.startsWith('rel:')) {
    const field = key.startsWith('cred:') ? 'credibility' : 'relevance';
    const e = indexAfter(key, key.startsWith('cred:') ? 'cred:' : 'rel:');
    if (e !== null) handlers.setGrade?.(e, field, value);
  } else if (isTextField(node)) {
    commitChangedField(ui, node, key, value);
  }
}

// A text field commits on its change event. From Enter (the field still has focus) the
// commit runs at once. From losing focus it waits one turn, so that focus first lands
// where the user sent it: rebuilding inside the focus change would remove that target.
function commitChangedField(ui, node, key, value) {
  const doc = ui.ownerDocument;
  const { state } = bindings.get(ui);
  const generation = state.generation;
  const run = () => {
    const current = bindings.get(ui);
    if (!current || current.state.generation !== generation) return;
    commitValue(current.state, current.handlers, key, value);
  };
  if (doc.activeElement === node) run();
  else (doc.defaultView ?? globalThis).setTimeout(run, 0);
}

function onMouseDown(ui, event) {
  if (event.button !== 0) return;
  const handle = event.target?.closest?.('.resize-handle');
  if (handle && ui.contains(handle)) {
    startResize(ui, event, handle);
    return;
  }
  const node = keyedTarget(event, ui);
  if (!node) return;
  const key = node.getAttribute('data-key');
  if (key.startsWith('cell:')) {
    // The cell must not take focus by mouse: the panel opens on it instead.
    event.preventDefault();
    bindings.get(ui)?.handlers.openCell?.(...cellIndices(node));
  } else if (node.tagName === 'BUTTON') {
    // Keep focus where it is: moving it would commit a name field mid-click and rebuild
    // the page under the pointer, losing the click. The click commits it instead.
    event.preventDefault();
  }
}

function startResize(ui, event, handle) {
  event.preventDefault();
  const h = Number(handle.getAttribute('data-resize'));
  const cell = handle.closest('th');
  const measured = cell ? cell.getBoundingClientRect().width : 0;
  const startWidth = measured > 0 ? measured : FALLBACK_COLUMN_WIDTH;
  const startX = event.clientX;
  const doc = ui.ownerDocument;
  const move = (e) => {
    if ((e.buttons & 1) === 0) {
      stop();
      return;
    }
    const width = Math.max(MIN_COLUMN_WIDTH, startWidth + (e.clientX - startX));
    bindings.get(ui)?.handlers.setColumnWidth?.(h, width);
  };
  const stop = () => {
    doc.removeEventListener('mousemove', move, true);
    doc.removeEventListener('mouseup', stop, true);
  };
  doc.addEventListener('mousemove', move, true);
  doc.addEventListener('mouseup', stop, true);
}

function listen(ui) {
  // Scroll events do not bubble; the matrix area's reach the container while capturing.
  ui.addEventListener(
    'scroll',
    (event) => {
      if (event.target?.classList?.contains('matrix-wrap')) followScrollIn(ui);
    },
    true,
  );
  ui.addEventListener('mousedown', (event) => onMouseDown(ui, event));
  ui.addEventListener('click', (event) => onClick(ui, event));
  ui.addEventListener('change', (event) => onChange(ui, event));
}
