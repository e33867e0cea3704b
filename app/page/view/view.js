// The whole visible page apart from the rating panel and the dialogs, drawn from the
// PageState on every render. The view is four parts around `renderView`:
//
//   view-content.js  the content builders: the page built anew into a fragment (the
//                    parts around the table in view-parts.js)
//   view-reuse.js    the matrix table on screen kept, with its unchanged rows, head and
//                    foot (rating cells are updated in place), and the page parts around
//                    it that show the same, also for another matrix or document; the
//                    result is the tree a full rebuild would give
//   view-events.js   one delegated listener per kind of event on the `div.ui` container,
//                    calling the controller's handlers; the commit of the focused field
//   view-window.js   the rows of a long matrix and the columns of a wide one drawn
//                    around its scroll position; the window follows scrolling, and
//                    printing (`drawAll`) draws every row and column
//
// Focus, caret and the matrix scroll position are carried over by `data-key` (keys.js).
// A drawing commits nothing: a field being typed in keeps its text on the new element,
// uncommitted, so that a redraw while the user types (scores arriving) neither loses the
// typing nor splits it into undo steps of its own; the controller commits it when an
// action needs it. The view never edits the state itself (apart from
// `renderedGeneration`).

import { currentMatrix } from '../model/state.js';
import { evidenceRowCount, hypothesisOrder } from '../model/order.js';
import { el, isTextField } from './dom.js';
import { cellKey } from '../model/keys.js';
import { focusTarget } from './rating-cell.js';
import { Build } from './build.js';
import { content } from './view-content.js';
import { bind, bindingOf, commitFocused, fitNameBox, listen, typedText } from './view-events.js';
import { arrangeParts, patchTable, rowsOf, shownTable } from './view-reuse.js';
import {
  drawnColumns,
  drawnRows,
  edgesLeftOut,
  followScrollIn,
  leaveOutEdges,
  rememberWindow,
} from './view-window.js';

export { MIN_COLUMN_WIDTH } from '../model/column-widths.js';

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

/**
 * Draws the page for `state` into `root`. With `focusSelection`, the selected cell takes
 * the focus afterwards (scrolling it into view); otherwise focus, caret and selection
 * stay on the element with the same `data-key`, without scrolling.
 */
export function renderView(
  root,
  state,
  handlers,
  { focusSelection = false, drawAll = false } = {},
) {
  const doc = root.ownerDocument;

  // Read everything that needs layout before the replacement, write it after.
  let focusKey = null;
  let range = null;
  let typed = null;
  const active = doc.activeElement;
  if (active && active !== doc.body && root.contains(active) && active.hasAttribute('data-key')) {
    focusKey = active.getAttribute('data-key');
    if (isTextField(active)) {
      range = [active.selectionStart, active.selectionEnd, active.selectionDirection];
      // Typed for what the page showed: another matrix or document drops it.
      if (state.generation === state.renderedGeneration) typed = active.value;
    }
  }
  const ui = container(root);
  bind(ui, state, handlers, () => renderView(root, state, handlers, { drawAll }));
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
    ? cellKey(state.selection.evidence, state.selection.hypothesis)
    : null;
  const wanted = new Set();
  if (focusKey !== null) wanted.add(focusKey);
  if (focusSelection && selectionKey) wanted.add(selectionKey);
  const oldTable = sameGeneration ? shownTable(ui) : null;
  const matrix = currentMatrix(state);
  const scrollTop = scroll ? scroll[0] : 0;
  // A new table draws only what shows, so that it is on screen a frame sooner; the rows
  // and columns beyond its edges, which scrolling needs at hand, follow after that frame.
  if (!sameGeneration) leaveOutEdges(ui, true);
  const edges = edgesLeftOut(ui) ? { overscan: 0 } : {};
  const drawn =
    drawAll || !matrix ? null : drawnRows(root, ui, evidenceRowCount(matrix), scrollTop, edges);
  const drawnCols =
    drawAll || !matrix
      ? null
      : drawnColumns(
          root,
          ui,
          matrix,
          hypothesisOrder(state, matrix),
          scroll ? scroll[1] : 0,
          edges,
        );
  const build = new Build(doc, wanted, oldTable ? rowsOf(oldTable) : null, {
    drawn,
    drawnColumns: drawnCols,
  });
  const fragment = content(build, state);
  const newWrap = build.body ? build.body.parentNode.parentNode : null;
  const patched = oldTable !== null && newWrap !== null;
  if (patched) {
    patchTable(ui, oldTable, fragment, newWrap, build);
  } else {
    build.body?.append(...build.rows);
    arrangeParts(ui, fragment, build);
  }
  state.renderedGeneration = state.generation;
  rememberWindow(ui, drawn, drawnCols, build.runs);
  if (!sameGeneration) {
    if (drawn || drawnCols) followAfterFrame(ui);
    else leaveOutEdges(ui, false);
  }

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
    focusTarget(build.found.get(selectionKey)).focus();
    return;
  }
  const target = focusKey === null ? null : focusTarget(build.found.get(focusKey));
  if (!target) return;
  if (typed !== null && isTextField(target) && target.value !== typed) {
    target.value = typed;
    fitNameBox(target);
  }
  target.focus({ preventScroll: true });
  if (range && isTextField(target)) {
    try {
      target.setSelectionRange(range[0], range[1], range[2] ?? 'none');
    } catch {
      // A field without a selection range keeps the plain focus.
    }
  }
}

// Brings the drawn part of a new table up to its full window once its first frame is on
// screen: after the next frame begins, so that neither that frame nor the one before it
// waits for the work.
function followAfterFrame(ui) {
  const view = ui.ownerDocument.defaultView;
  if (!view || typeof view.requestAnimationFrame !== 'function') return;
  view.requestAnimationFrame(() =>
    view.requestAnimationFrame(() =>
      view.setTimeout(() => {
        if (ui.isConnected) followScrollIn(ui, bindingOf(ui));
        else leaveOutEdges(ui, false);
      }, 0),
    ),
  );
}

/**
 * Moves the drawn part of a long matrix to where its area is scrolled, keeping the rows
 * on screen; runs on every scroll of the matrix area and on window resizes.
 */
export function followScroll(root) {
  const ui = [...root.children].find(isContainer);
  if (ui) followScrollIn(ui, bindingOf(ui));
}

/**
 * Commits the focused text field (a name, or the rating panel's notes) through the
 * handlers, so that a half-typed text survives whatever comes next.
 */
export function commitFocusedField(state, handlers, doc = globalThis.document) {
  commitFocused(doc, state, handlers);
}

/** The focused field's text when it differs from the document's (view-events.js). */
export function focusedTypedText(state, doc = globalThis.document) {
  return typedText(doc, state);
}
