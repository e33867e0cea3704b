// What a rating cell holds. Every cell shows its symbol; the selected one holds it in the
// matrix's one focusable control, named as the cell is read aloud: "H2 Bluff, E1 Troops
// moved to border, Very expected (5)".
//
// The control is a menu item alone in a menu bar. Orca (43, with WebKitGTK) ignores the
// focus of a table cell, and takes the digits for its own commands while a button, a list
// or a cell has the focus; a focused menu item is spoken by its name, the context it
// reads stops at a menu bar (so the row and column, already in the name, are not read
// twice), and its keys go to the page. The cell itself keeps its role, headers and name
// in the table, for readers that walk the table.
//
//   fillRatingCell(cell, symbol, itemName)   the symbol, or with `itemName` the control
//   focusTarget(node)                         what takes the focus for a keyed element:
//                                             a rating cell's control (it carries the
//                                             cell's `data-key`), else the element
//   isCellItem(node)

import { el } from './dom.js';

export function fillRatingCell(cell, symbol, itemName) {
  if (itemName === null) {
    cell.textContent = symbol;
    return;
  }
  const doc = cell.ownerDocument;
  const bar = el(doc, 'span', 'cell-menu', undefined, { role: 'menubar' });
  const item = el(doc, 'span', 'cell-item', symbol, { role: 'menuitem', 'aria-label': itemName });
  // It edits what its cell names.
  item.setAttribute('data-key', cell.getAttribute('data-key'));
  item.tabIndex = 0;
  bar.append(item);
  cell.replaceChildren(bar);
}

export function isCellItem(node) {
  return node?.classList?.contains('cell-item') === true;
}

export function focusTarget(node) {
  if (node?.tagName !== 'TD') return node;
  return node.querySelector('.cell-item') ?? node;
}
