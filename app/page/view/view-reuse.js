// Reuse of what is on screen: the matrix table stays from one render to the next and
// keeps every row, head, foot and page part that shows the same as before, so that an
// edit in a large matrix costs the rows it changed, not a rebuild of tens of thousands of
// cells. Another matrix or document gets a new table, but the page parts around it that
// show the same stay, the toolbar's one by one. What each evidence row shows is
// remembered with it; a row whose only change is in its rating cells has those cells
// updated in place. The result is the tree a full rebuild would give.

import { keySelector, rowOfKey } from '../model/keys.js';
import { sameText } from './dom.js';
import { fillRatingCell } from './rating-cell.js';
import { showTeamMarks } from './team-parts.js';

// What each evidence row shows, so that the next render can keep it when nothing changed.
const shownRows = new WeakMap();

/**
 * Remembers what a freshly built evidence row shows: its signature, its drawn rating cells
 * (what each shows, and the elements) and its fields (the elements whose values the row's
 * texts and grades fill), in one order.
 */
export function rememberRow(tr, shown) {
  shownRows.set(tr, shown);
}

/**
 * The row of evidence `e` on screen when it shows `signature` apart from its rating
 * cells and its fields hold `fields` (values in the order they were remembered), else null. Cells whose rating or selection changed are brought up to date in
 * place. The row's wanted keys are recorded in `build` as if it had just been built.
 */
export function keptRow(build, e, signature, fields, cells) {
  const old = build.oldRows?.get(e);
  if (old && build.keepAll) {
    build.oldRows.delete(e);
    return old.tr;
  }
  if (!old || old.signature !== signature) return null;
  // A field can hold a value the state refused; a fresh row would show the state's.
  if (
    old.fields.length !== fields.length ||
    old.fields.some((node, i) => !sameText(fields[i], node.value))
  ) {
    return null;
  }
  build.oldRows.delete(e);
  const shown = shownRows.get(old.tr);
  for (let i = 0; i < cells.length; i += 1) {
    const was = shown.cells[i];
    const now = cells[i];
    if (
      was.className === now.className &&
      was.item === now.item &&
      was.label === now.label &&
      was.team?.marks === now.team?.marks
    ) {
      continue;
    }
    const cell = shown.cellNodes[i];
    cell.className = now.className;
    fillRatingCell(cell, now.symbol, now.item);
    cell.setAttribute('aria-label', now.label);
    cell.removeAttribute('title');
    if (now.team) showTeamMarks(cell, now.team);
  }
  shown.cells = cells;
  for (const key of build.wanted) {
    if (rowOfKey(key) !== e) continue;
    const node = old.tr.querySelector(keySelector(key));
    if (node) build.found.set(key, node);
  }
  return old.tr;
}

/** The matrix table in the container, or null. */
export function shownTable(ui) {
  return ui.querySelector(':scope > .matrix-wrap > table.matrix');
}

/** The evidence rows of the table on screen, by evidence index, offered for reuse. */
export function rowsOf(table) {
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
export function patchTable(ui, oldTable, fragment, newWrap, build) {
  const newTable = newWrap.firstChild;
  for (const name of ['aria-rowcount', 'aria-colcount']) {
    const count = newTable.getAttribute(name);
    if (count === null) oldTable.removeAttribute(name);
    else oldTable.setAttribute(name, count);
  }
  const body = oldTable.tBodies[0];
  arrange(oldTable, [
    keptOr(build, oldTable.tHead, newTable.tHead),
    body,
    keptOr(build, oldTable.tFoot, newTable.tFoot),
    // The indicators' group, drawn whole on every render.
    newTable.tBodies[1] ?? null,
  ]);
  arrange(body, build.rows);

  const oldWrap = oldTable.parentNode;
  arrangeParts(ui, fragment, build, newWrap, oldWrap);
}

/**
 * Puts the new page parts (`fragment`) in place in the container, keeping each part on
 * screen that shows the same, and the toolbar's parts one by one: a new matrix or a new
 * document changes the matrix list, not the other buttons. `newWrap` stands in the
 * fragment for `oldWrap`, which stays.
 */
export function arrangeParts(ui, fragment, build, newWrap = null, oldWrap = null) {
  const before = shownParts(ui);
  const children = [...fragment.children].map((child) => {
    if (child === newWrap) return oldWrap;
    // A new table is never the one on screen: that would have been patched.
    if (isWrap(child)) return child;
    if (isToolbar(child)) return keptToolbar(ui, child, build);
    return keptPart(before, child, build);
  });
  arrange(ui, children);
}

// The part on screen (from `before`, by what it shows) that shows what `fresh` does, once
// only; else `fresh`.
function keptPart(before, fresh, build) {
  const shows = fresh.outerHTML;
  const old = before.get(shows);
  if (!old) return fresh;
  before.delete(shows);
  return keptOr(build, old, fresh);
}

// The toolbar on screen with the fresh one's parts, each kept where it shows the same;
// the fresh toolbar where there is none.
function keptToolbar(ui, fresh, build) {
  const old = ui.querySelector(':scope > .toolbar');
  if (!old || !sameAttributes(old, fresh)) return fresh;
  const before = shownParts(old);
  arrange(
    old,
    [...fresh.children].map((child) => keptPart(before, child, build)),
  );
  return old;
}

function sameAttributes(a, b) {
  if (a.attributes.length !== b.attributes.length) return false;
  for (const { name, value } of b.attributes) {
    if (a.getAttribute(name) !== value) return false;
  }
  return true;
}

function isWrap(node) {
  return node.classList.contains('matrix-wrap');
}

function isToolbar(node) {
  return node.classList.contains('toolbar');
}

// The container's children apart from the matrix table and the toolbar, by what they
// show.
function shownParts(parent) {
  const parts = new Map();
  for (const child of parent.children) {
    if (!isWrap(child) && !isToolbar(child)) parts.set(child.outerHTML, child);
  }
  return parts;
}

// Makes `nodes` (nulls skipped) the children of `parent`, moving only what is out of place:
// nodes that keep their order are not moved, so a focused one keeps its focus.
export function arrange(parent, nodes) {
  const wanted = new Set(nodes);
  for (let child = parent.firstChild; child;) {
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
  return [...node.querySelectorAll('input, select, textarea')].map((field) => field.value);
}

// The element on screen when it shows exactly what the fresh one does, else the fresh one.
function keptOr(build, old, fresh) {
  if (!old || !fresh || old.outerHTML !== fresh.outerHTML) return fresh;
  const oldValues = fieldValues(old);
  const freshValues = fieldValues(fresh);
  if (oldValues.some((value, i) => value !== freshValues[i])) return fresh;
  for (const [key, node] of build.found) {
    if (fresh.contains(node)) build.found.set(key, old.querySelector(keySelector(key)));
  }
  return old;
}
