// The window of drawn rows of a long matrix and of drawn columns of a wide one, with the
// DOM measuring they need: only the rows and hypothesis columns around the matrix area's
// scroll position are drawn (which ones: row-window.js, column-window.js), and the window
// follows scrolling and window resizes. Printing draws every row and column.

import { RATING_CELL_WIDTH } from '../model/column-widths.js';
import { currentMatrix } from '../model/state.js';
import {
  effectiveSort,
  evidenceOrder,
  evidenceRowCount,
  hypothesisOrder,
  isIndicator,
} from '../model/order.js';
import { WINDOW_MIN_ROWS, windowCovers, windowRange } from '../model/row-window.js';
import { WINDOW_MIN_COLUMNS, columnRange, columnsCover } from '../model/column-window.js';
import { Build } from './build.js';
import { tableBody } from './view-content.js';
import { arrange, rowsOf, shownTable } from './view-reuse.js';

/** The height of a body row until one on screen can be measured, in pixels. */
const DEFAULT_ROW_HEIGHT = 27;
/** The matrix area's height limit below the window height, in pixels. */
const WRAP_HEIGHT_MARGIN = 140;

/** Where the hypothesis columns start until the row headers can be measured: less than
 * the row headers' least width (14em), for the same reason. */
const DEFAULT_COLUMNS_START = 160;

// Containers whose new table is drawn without the rows and columns beyond the edges of
// what shows, until its first frame is on screen or it is scrolled: renders until then
// draw the same, so that the frame waits for no more than it shows.
const edgesOut = new WeakSet();

/** Whether the container's table leaves out the rows and columns beyond what shows. */
export function edgesLeftOut(ui) {
  return edgesOut.has(ui);
}

/** Makes the container's table leave out (or draw again) what lies beyond what shows. */
export function leaveOutEdges(ui, on) {
  if (on) edgesOut.add(ui);
  else edgesOut.delete(ui);
}

// The rows and columns of a matrix drawn in each container, as `drawnRows` and
// `drawnColumns` chose them (null: all of them).
const drawnWindows = new WeakMap();
// The hypothesis columns' widths as last measured in each container: where the columns
// start (`measured` once that is no longer a guess), and for which matrix each drawn
// column's width by hypothesis index and the width taken for a column not drawn (the
// middle one of those measured).
const columnSizes = new WeakMap();
// A body row's height and the table head's (sticky, it covers the rows under it) as last
// measured in each container; rows all have the same height.
const rowHeights = new WeakMap();

// What choosing the drawn rows needs, read before the page changes: a body row's height
// (none without a layout, as in a document that is never shown: then every row is
// drawn), the height the rows show through (the matrix area's greatest height less the
// head's), and its scroll offset.
function layoutOf(root, ui, scrollTop, { measure = false } = {}) {
  let known = measure ? undefined : rowHeights.get(ui);
  if (!known) {
    const row = ui.querySelector(
      ':scope > .matrix-wrap > table.matrix > tbody > tr[data-evidence]',
    );
    const rowHeight = row ? row.getBoundingClientRect().height : 0;
    if (rowHeight > 0) {
      const head = row.parentNode.parentNode.tHead;
      known = { row: rowHeight, head: head ? head.getBoundingClientRect().height : 0 };
      rowHeights.set(ui, known);
    } else {
      const laidOut = !row && root.getBoundingClientRect().height > 0;
      known = { row: laidOut ? DEFAULT_ROW_HEIGHT : 0, head: 0 };
    }
  }
  const rowHeight = known.row;
  const view = root.ownerDocument.defaultView;
  const viewport = Math.max((view?.innerHeight ?? 0) - WRAP_HEIGHT_MARGIN - known.head, rowHeight);
  return { rowHeight, viewport, scrollTop };
}

/**
 * The rows to draw of a matrix of `count` rows scrolled by `scrollTop` (`range`), with
 * the row height the spacers take and the layout it was chosen for; null to draw all.
 * Only a matrix long enough to be drawn in part is measured: measuring lays the page out
 * at once, which at start-up would hold the first paint back.
 */
export function drawnRows(root, ui, count, scrollTop, options = {}) {
  if (count <= WINDOW_MIN_ROWS) return null;
  const layout = layoutOf(root, ui, scrollTop, options);
  const range = windowRange(count, layout, options.overscan);
  return range && { range, rowHeight: layout.rowHeight, layout };
}

// The widths known in the container, measured anew from the header on screen with
// `measure` (its layout must then be up to date, as after a scroll). The table's own
// layout decides the widths (a wide table gives every column its least width, whatever
// width is stored), so they are measured rather than worked out.
function knownSizes(ui, matrix, measure) {
  let sizes = columnSizes.get(ui);
  if (!sizes) {
    sizes = { start: DEFAULT_COLUMNS_START, measured: false };
    columnSizes.set(ui, sizes);
  }
  // Another matrix's columns say nothing of this one's; the row headers are the same.
  if (sizes.matrix !== matrix) {
    Object.assign(sizes, { matrix, widths: new Map(), typical: RATING_CELL_WIDTH });
  }
  const head = measure ? shownTable(ui)?.tHead?.rows[1] : null;
  if (!head) return sizes;
  const widths = new Map();
  for (const cell of head.querySelectorAll(':scope > th[data-hypothesis]')) {
    const width = cell.getBoundingClientRect().width;
    if (width > 0) widths.set(Number(cell.getAttribute('data-hypothesis')), width);
  }
  const first = head.cells[0]?.getBoundingClientRect().width ?? 0;
  if (widths.size > 0 && first > 0) {
    const sorted = [...widths.values()].sort((a, b) => a - b);
    Object.assign(sizes, {
      start: first,
      measured: true,
      widths,
      typical: sorted[sorted.length >> 1],
    });
  }
  return sizes;
}

/**
 * The hypothesis columns to draw of a matrix showing `columns` (hypothesis indices in
 * display order) scrolled by `scrollLeft` (`range`, positions in `columns`), with the
 * width of every column, which the spacers take; null to draw all. A matrix with few
 * hypotheses, or without a layout, is drawn whole.
 */
export function drawnColumns(
  root,
  ui,
  matrix,
  columns,
  scrollLeft,
  { measure = false, overscan } = {},
) {
  if (columns.length <= WINDOW_MIN_COLUMNS) return null;
  // Whether the page is laid out at all (in a document never shown, every column is drawn)
  // is asked only until a measure has said so: asking lays the page out at once.
  if (!columnSizes.get(ui)?.measured && !(root.getBoundingClientRect().width > 0)) return null;
  const sizes = knownSizes(ui, matrix, measure);
  const widths = columns.map((h) => sizes.widths.get(h) ?? sizes.typical);
  const viewport = root.ownerDocument.defaultView?.innerWidth ?? 0;
  const layout = { scrollLeft, viewport, start: sizes.start };
  const range = columnRange(widths, layout, overscan);
  return range && { range, widths, layout };
}

/**
 * Remembers the rows and columns a render drew in the container (null: all of them), and
 * the column runs its table was built with (`Build.columnRuns`).
 */
export function rememberWindow(ui, drawn, drawnCols, runs) {
  drawnWindows.set(ui, { rows: drawn, columns: drawnCols, runs });
}

// Whether two lists of column widths agree to within half a pixel.
function sameWidths(a, b) {
  return a.length === b.length && a.every((w, p) => Math.abs(w - b[p]) < 0.5);
}

/**
 * Moves the drawn part of a long or wide matrix to where its area is scrolled, keeping
 * what is on screen. `binding` holds the state of the last render, so rows already drawn
 * are right as they stand; when the columns must move, the table is drawn anew through
 * the binding's `redraw`.
 */
export function followScrollIn(ui, binding) {
  edgesOut.delete(ui);
  const windows = drawnWindows.get(ui);
  const table = shownTable(ui);
  if (!windows || !binding || !table || !table.tBodies[0]) return;
  const { state } = binding;
  const matrix = currentMatrix(state);
  if (!matrix || state.generation !== state.renderedGeneration) return;
  // Scrolling has laid the page out, so measuring costs nothing here.
  const wrap = table.parentNode;
  const columns = hypothesisOrder(state, matrix);
  if (windows.columns) {
    const now = drawnColumns(ui.parentNode, ui, matrix, columns, wrap.scrollLeft, {
      measure: true,
    });
    // Spacers sized by guessed widths are redrawn once the real ones are known.
    if (
      !now ||
      !columnsCover(windows.columns.range, now.widths, now.layout) ||
      !sameWidths(now.widths, windows.columns.widths)
    ) {
      binding.redraw?.();
      return;
    }
  }
  const shown = windows.rows;
  if (!shown) return;
  // The evidence rows alone: the indicators' group is drawn whole.
  const count = evidenceRowCount(matrix);
  const drawn = drawnRows(ui.parentNode, ui, count, wrap.scrollTop, { measure: true });
  if (!drawn || !(drawn.rowHeight > 0)) return;
  // Spacers sized by a guessed height are redrawn once the real one is known.
  if (shown.rowHeight === drawn.rowHeight && windowCovers(shown.range, count, drawn.layout)) return;

  const doc = ui.ownerDocument;
  const active = doc.activeElement;
  const wanted = new Set();
  if (active && table.contains(active) && active.hasAttribute('data-key')) {
    wanted.add(active.getAttribute('data-key'));
  }
  const build = new Build(doc, wanted, rowsOf(table), {
    drawn,
    drawnColumns: windows.columns,
    columnRuns: windows.runs,
    keepAll: true,
  });
  const rows = evidenceOrder(matrix, state.scores, effectiveSort(state)).filter(
    (e) => !isIndicator(matrix.evidence[e]),
  );
  tableBody(build, state, matrix, rows, columns);
  arrange(table.tBodies[0], build.rows);
  drawnWindows.set(ui, { ...windows, rows: drawn });
}
