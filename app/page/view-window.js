// The window of drawn rows of a long matrix, with the DOM measuring it needs: only the
// rows around the matrix area's scroll position are drawn (which rows: row-window.js),
// and the window follows scrolling and window resizes. Printing draws every row.

import { currentMatrix } from './state.js';
import { effectiveSort, evidenceOrder, hypothesisOrder } from './order.js';
import { WINDOW_MIN_ROWS, windowCovers, windowRange } from './row-window.js';
import { Build, tableBody } from './view-content.js';
import { arrange, rowsOf, shownTable } from './view-reuse.js';

/** The height of a body row until one on screen can be measured, in pixels. */
const DEFAULT_ROW_HEIGHT = 27;
/** The matrix area's height limit below the window height, in pixels. */
const WRAP_HEIGHT_MARGIN = 140;

// The rows of a long matrix drawn in each container, as `drawnRows` chose them, or null
// when every row is drawn.
const drawnWindows = new WeakMap();
// A body row's height as last measured in each container; rows all have the same.
const rowHeights = new WeakMap();

// What choosing the drawn rows needs, read before the page changes: a body row's height
// (none without a layout, as in a document that is never shown: then every row is
// drawn), the matrix area's greatest height, and its scroll offset.
function layoutOf(root, ui, scrollTop, { measure = false } = {}) {
  let rowHeight = measure ? 0 : (rowHeights.get(ui) ?? 0);
  if (!(rowHeight > 0)) {
    const row = ui.querySelector(
      ':scope > .matrix-wrap > table.matrix > tbody > tr[data-evidence]',
    );
    rowHeight = row ? row.getBoundingClientRect().height : 0;
    if (rowHeight > 0) rowHeights.set(ui, rowHeight);
    else if (!row && root.getBoundingClientRect().height > 0) rowHeight = DEFAULT_ROW_HEIGHT;
  }
  const view = root.ownerDocument.defaultView;
  const viewport = Math.max((view?.innerHeight ?? 0) - WRAP_HEIGHT_MARGIN, rowHeight);
  return { rowHeight, viewport, scrollTop };
}

/**
 * The rows to draw of a matrix of `count` rows scrolled by `scrollTop` (`range`), with
 * the row height the spacers take and the layout it was chosen for; null to draw all.
 * Only a matrix long enough to be drawn in part is measured: measuring lays the page out
 * at once, which at start-up would hold the first paint back.
 */
export function drawnRows(root, ui, count, scrollTop, options) {
  if (count <= WINDOW_MIN_ROWS) return null;
  const layout = layoutOf(root, ui, scrollTop, options);
  const range = windowRange(count, layout);
  return range && { range, rowHeight: layout.rowHeight, layout };
}

/** Remembers the rows a render drew in the container (null: all of them). */
export function rememberWindow(ui, drawn) {
  drawnWindows.set(ui, drawn);
}

/**
 * Moves the drawn part of a long matrix to where its area is scrolled, keeping the rows
 * on screen. `binding` holds the state of the last render, so rows already drawn are
 * right as they stand.
 */
export function followScrollIn(ui, binding) {
  const shown = drawnWindows.get(ui);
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
