// The widths of hypothesis columns, in pixels, that the document, the drawn window and the
// drag of a column's edge share.

/** What a column without a stored width is given, and stores when a matrix first gets
 * column records. */
export const STORED_COLUMN_WIDTH = 80;

/**
 * A rating cell's least width, which no column is narrower than: the guess of a column's
 * width until one on screen can be measured. Guessed low, the first drawing of a new table
 * takes a few columns too many rather than leave a gap at the right.
 */
export const RATING_CELL_WIDTH = 44;

/** Column widths never go below this while dragging. */
export const MIN_COLUMN_WIDTH = 24;
