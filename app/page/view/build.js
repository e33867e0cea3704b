// The builder every drawing of the page goes through. `Build` makes the keyed elements
// (buttons, fields, lists) and remembers, as they are created, the elements the rebuild
// must find again (the focused key, the selected cell); it offers each evidence row of the
// table on screen for reuse (view-reuse.js) and works out which hypothesis columns of a
// wide matrix are drawn.

import { columnOfKey } from '../model/keys.js';
import { drawnRuns } from '../model/row-window.js';
import { el } from './dom.js';
import { keptRow } from './view-reuse.js';

// A label for `node`, heard and never seen, tied to it by `for`. Orca (43, with WebKitGTK)
// names a text field or a list only by a label tied to it; without one it guesses a
// name from the text nearby (a neighbouring rating, a column header) and passes over
// the accessible name.
export function readerLabel(doc, node, text) {
  node.id = node.getAttribute('data-key');
  return el(doc, 'label', 'reader-label', text, { for: node.id });
}

export class Build {
  constructor(
    doc,
    wantedKeys,
    oldRows,
    { drawn = null, drawnColumns = null, columnRuns = null, keepAll = false } = {},
  ) {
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
    // The hypothesis columns to draw, `{range, widths}` (view-window.js), or null for all;
    // and the runs they give, worked out once for the head, body and foot (or handed in:
    // rows added to a table on screen take the columns it has).
    this.columnWindow = drawnColumns;
    this.runs = columnRuns;
    // Moving the window over an unchanged state: rows on screen are kept as they are.
    this.keepAll = keepAll;
  }

  // A row already on screen that shows `signature` apart from its rating cells, with its
  // changed cells brought up to date, or null (view-reuse.js).
  reusedRow(e, signature, fields, cells) {
    return keptRow(this, e, signature, fields, cells);
  }

  // The table's hypothesis columns (`columns`, in display order) as runs: `{ position }`
  // for a drawn one, `{ skip, width }` for a spacer standing for `skip` columns of `width`
  // pixels in all. The selected cell's column and the focused element's are drawn
  // wherever they are, as their rows are.
  columnRuns(state, columns) {
    if (this.runs !== null) return this.runs;
    if (this.columnWindow === null) {
      this.runs = columns.map((h, position) => ({ position }));
      return this.runs;
    }
    const pinned = [];
    if (state.selection) pinned.push(columns.indexOf(state.selection.hypothesis));
    for (const key of this.wanted) pinned.push(columns.indexOf(columnOfKey(key)));
    const { range, widths } = this.columnWindow;
    let position = 0;
    this.runs = drawnRuns(columns.length, range, pinned).map((run) => {
      if (run.skip === undefined) {
        position = run.position + 1;
        return run;
      }
      let width = 0;
      for (let p = position; p < position + run.skip; p += 1) width += widths[p];
      position += run.skip;
      return { skip: run.skip, width };
    });
    return this.runs;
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

  // The label of a field built by textField, nameField or select, to stand before it.
  labelOf(node) {
    return readerLabel(this.doc, node, node.getAttribute('aria-label'));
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

  /**
   * A name shown whole: a text area as tall as its text, line breaks included, and with
   * `wrap` wrapped at the field's width onto as many lines as it needs. Its height comes
   * from a hidden copy of the text in the box around it (`data-text`, kept up to date as
   * the user types), so that no drawing measures it. Answers the box; the field is its
   * child.
   */
  nameField(key, value, label, { wrap = false } = {}) {
    const box = el(this.doc, 'span', wrap ? 'name-field wraps' : 'name-field');
    box.setAttribute('data-text', value);
    const node = this.keyed(el(this.doc, 'textarea'), key);
    node.rows = 1;
    node.textContent = value;
    node.dir = 'auto';
    node.setAttribute('aria-label', label);
    box.append(node);
    return box;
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
