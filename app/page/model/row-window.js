// Which evidence rows of a long matrix are drawn. The web view spends about a millisecond
// of style and layout on every row with its fields and selects, so a matrix of thousands
// of rows is drawn only around what the matrix area shows; the rows above and below stand
// as empty spacer rows of the same height. The selected row and the row holding focus are
// always drawn, so the matrix keeps its one tab stop and a field being typed in stays.

/** Matrices with at most this many rows are drawn whole. */
export const WINDOW_MIN_ROWS = 100;
/** Rows drawn beyond each edge of the visible ones. */
export const OVERSCAN_ROWS = 12;

/**
 * The positions (in display order) to draw for `count` rows of `rowHeight` pixels, seen
 * through `viewport` pixels scrolled by `scrollTop`, with `overscan` rows beyond each edge:
 * `[first, end)`, or null to draw all.
 */
export function windowRange(count, { scrollTop, viewport, rowHeight }, overscan = OVERSCAN_ROWS) {
  if (count <= WINDOW_MIN_ROWS || !(rowHeight > 0) || !(viewport > 0)) return null;
  // Scrolled past the end (the matrix just shrank): the last rows are drawn.
  const top = Math.min(Math.max(0, Math.floor(scrollTop / rowHeight)), count - 1);
  const first = Math.max(0, top - overscan);
  return [first, Math.min(count, top + Math.ceil(viewport / rowHeight) + overscan)];
}

/**
 * Whether the rows drawn as `[first, end)` still cover what the viewport shows with some
 * margin; when they do not, the window is moved.
 */
export function windowCovers([first, end], count, { scrollTop, viewport, rowHeight }) {
  const top = Math.floor(scrollTop / rowHeight);
  const bottom = Math.ceil((scrollTop + viewport) / rowHeight);
  const margin = OVERSCAN_ROWS / 2;
  return (first === 0 || top - margin >= first) && (end === count || bottom + margin <= end);
}

/**
 * Rows (or columns) as a list of runs: `{ position }` for a drawn one, `{ skip }` for that
 * many left out. `range` null draws every position; `pinned` positions are drawn too.
 */
export function drawnRuns(count, range, pinned = []) {
  if (range === null) return Array.from({ length: count }, (_, position) => ({ position }));
  const [first, end] = range;
  const drawn = new Set();
  for (let p = first; p < end; p += 1) drawn.add(p);
  for (const p of pinned) if (Number.isInteger(p) && p >= 0 && p < count) drawn.add(p);
  const positions = [...drawn].sort((a, b) => a - b);
  const runs = [];
  let next = 0;
  for (const position of positions) {
    if (position > next) runs.push({ skip: position - next });
    runs.push({ position });
    next = position + 1;
  }
  if (next < count) runs.push({ skip: count - next });
  return runs;
}
