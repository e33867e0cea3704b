// Which hypothesis columns of a wide matrix are drawn. A matrix of dozens of hypotheses
// shows only a few of them at a time, and every drawn column costs a cell in each drawn
// row, so only the columns around what the matrix area shows are drawn; the others stand
// as one empty spacer cell per row of their width. The selected cell's column and the
// column of the focused element are always drawn (row-window.js's `drawnRuns`). Pure.

/** Matrices with at most this many hypotheses are drawn whole. */
export const WINDOW_MIN_COLUMNS = 16;
/** Columns drawn beyond each edge of the visible ones. */
export const OVERSCAN_COLUMNS = 2;

// The first position whose column ends after `x`, and the first that starts at or after
// `x`, for columns of `widths` starting at `start`.
function visibleSpan(widths, start, left, right) {
  let first = -1;
  let end = widths.length;
  let x = start;
  for (let p = 0; p < widths.length; p += 1) {
    const next = x + widths[p];
    if (first < 0 && next > left) first = p;
    if (x >= right) {
      end = p;
      break;
    }
    x = next;
  }
  // Scrolled past the end (the matrix just lost columns): the last column is in view.
  if (first < 0) first = widths.length - 1;
  return [first, Math.max(end, first + 1)];
}

/**
 * The positions (in display order) to draw of columns `widths` pixels wide, the first
 * starting `start` pixels into the table, seen through `viewport` pixels scrolled by
 * `scrollLeft`, with `overscan` columns beyond each edge: `[first, end)`, or null to draw
 * all.
 */
export function columnRange(widths, { scrollLeft, viewport, start }, overscan = OVERSCAN_COLUMNS) {
  const count = widths.length;
  if (count <= WINDOW_MIN_COLUMNS || !(viewport > 0) || !widths.every((w) => w > 0)) return null;
  const [first, end] = visibleSpan(widths, start, scrollLeft, scrollLeft + viewport);
  return [Math.max(0, first - overscan), Math.min(count, end + overscan)];
}

/**
 * Whether the columns drawn as `[first, end)` still cover what the viewport shows with a
 * column to spare on each side that has more; when they do not, the window is moved.
 */
export function columnsCover([first, end], widths, { scrollLeft, viewport, start }) {
  const [left, right] = visibleSpan(widths, start, scrollLeft, scrollLeft + viewport);
  const margin = OVERSCAN_COLUMNS / 2;
  return (
    (first === 0 || left - margin >= first) && (end === widths.length || right + margin <= end)
  );
}
