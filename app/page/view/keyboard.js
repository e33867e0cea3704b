// The matrix keyboard: rating and moving between cells while a rating cell has focus.
//
//   attachKeyboard(element, {
//     state,                   // the PageState (read only)
//     setCell(e, h, rating),   // rate a cell (rating, or null for not applicable)
//     select(e, h),            // move the selection; renders with focus on the new cell
//     openRatingPanel(),       // open the rating panel on the selected cell
//     closeRatingPanel(),      // close the panel with focus to its cell; answers whether
//                              // a panel was open
//   }) → a function that detaches the handler
//
// One listener on `element` (the controller gives the page's root, once) takes the key
// presses of every rating cell inside it, whichever table is drawn there now. The ratings
// come from the keymap the rating panel shares (rating-keys.js).

import { currentMatrix } from '../model/state.js';
import { effectiveSort, evidenceOrder, hypothesisOrder } from '../model/order.js';
import { ratingOfKey } from '../model/rating-keys.js';
import { isCellItem } from './rating-cell.js';

// Keys typed into these belong to them, even inside the table.
const LEAVE_ALONE = '.rating-panel, [contenteditable], input, select, textarea, button';

// The selected cell's control counts as its cell.
function isRatingCell(target) {
  return (
    (isCellItem(target) || target?.matches?.('td[role="gridcell"][data-evidence]') === true) &&
    target.closest(LEAVE_ALONE) === null
  );
}

function move(deps, matrix, selection, key) {
  const { state } = deps;
  const rows = evidenceOrder(matrix, state.scores, effectiveSort(state));
  const columns = hypothesisOrder(state, matrix);
  let row = rows.indexOf(selection.evidence);
  let column = columns.indexOf(selection.hypothesis);
  if (row < 0 || column < 0) return false;
  // At either end the selection stays: it does not wrap.
  if (key === 'ArrowLeft') column = Math.max(column - 1, 0);
  else if (key === 'ArrowRight') column = Math.min(column + 1, columns.length - 1);
  else if (key === 'ArrowUp') row = Math.max(row - 1, 0);
  else row = Math.min(row + 1, rows.length - 1);
  const e = rows[row];
  const h = columns[column];
  if (e !== selection.evidence || h !== selection.hypothesis) deps.select(e, h);
  return true;
}

// Acts on the selected cell; answers whether the key was taken.
function handle(deps, event) {
  const matrix = currentMatrix(deps.state);
  const selection = deps.state.selection;
  if (!matrix || !selection) return false;
  const { key } = event;
  switch (key) {
    case 'ArrowLeft':
    case 'ArrowRight':
    case 'ArrowUp':
    case 'ArrowDown':
      return move(deps, matrix, selection, key);
    case 'Enter':
      deps.openRatingPanel();
      return true;
    case 'Escape':
      return deps.closeRatingPanel();
    default:
      break;
  }
  const rating = ratingOfKey(key);
  if (rating === undefined) return false;
  deps.setCell(selection.evidence, selection.hypothesis, rating);
  return true;
}

export function attachKeyboard(table, deps) {
  if (!table) return () => {};
  const onKeyDown = (event) => {
    // Shortcuts with Control, Alt or Meta belong to the menu and the web view.
    if (event.ctrlKey || event.altKey || event.metaKey) return;
    if (!isRatingCell(event.target)) return;
    if (handle(deps, event)) event.preventDefault();
  };
  table.addEventListener('keydown', onKeyDown);
  return () => table.removeEventListener('keydown', onKeyDown);
}
