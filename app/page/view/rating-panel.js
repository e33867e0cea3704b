// The rating panel: a small floating dialog that answers the selected cell, with one
// button per answer, the row's notes and its details (code, date, time, type, source
// link). It never edits the page state itself; every change goes through the
// controller's callbacks.
//
//   const panel = createRatingPanel(root, {
//     choose(e, h, rating),      // set the cell (rating, or null for not applicable)
//     commitNotes(e, text),      // store the row's notes (one step of the controller)
//     commitDetail(e, field, text), // store one of the row's details (one step)
//     openLink(link),            // ask the host to open a source link
//     toggleIndicator(e),        // watch for the row, or mark the indicator seen
//     focusCell(e, h),           // focus the rating cell `cell:{e}:{h}` if it exists
//     position(),                // the remembered {left, top}, or null
//     setPosition(left, top),    // remember where the panel stands
//   });
//   panel.open(state)           the openRatingPanel handler: opens on the selected cell;
//                                returns whether a panel was opened
//   panel.close({ focus })      commits the notes and removes the panel; with `focus`,
//                                focuses its cell; returns whether a panel was open
//   panel.place()               re-places an open panel (the window was resized)
//   panel.isOpen()
//   panel.textsDiffer(state)    the notes or a detail field holds text the document does not
//   panel.dispose()             ends a drag and stops watching; the panel stays
//
//   placeRatingPanel(panel, deps)     where the panel stands: the remembered place, clamped
//                                into the window, else its default corner
//   clampPanel(panel, left, top) moves the panel to (left, top) kept inside the window;
//                                returns the {left, top} it was given

import { RATINGS } from '../model/document.js';
import { ratingOfKey } from '../model/rating-keys.js';
import { currentMatrix } from '../model/state.js';
import { TEAM_TEXTS, teamPanelEntries } from '../model/team.js';
import { el, isTextField } from './dom.js';
import { KEY, PANEL_DETAIL_KINDS, dataKey, keyKind, keyRest, keySelector } from '../model/keys.js';
import { isOpenableLink } from '../model/links.js';
import {
  DETAIL_TEXTS,
  RATING_PANEL_TEXTS,
  RATING_LEVELS,
  ratingPanelCell,
} from '../model/texts.js';
import { INDICATOR_TEXTS } from '../model/analysis-texts.js';

// The panel's text fields, by the row's field each edits; each field's id is its key kind.
const TEXT_FIELDS = Object.freeze({ notes: KEY.notes, ...PANEL_DETAIL_KINDS });

// Presses on these, inside the panel, belong to the control and never start a drag.
const NO_DRAG = 'button, textarea, input, select, label';

// The key of an answer button: the rating, or "na" for not applicable.
function answerKey(rating) {
  return dataKey(KEY.answer, rating ?? 'na');
}

function answerOfKey(key) {
  const rest = keyRest(key);
  return rest === 'na' ? null : rest;
}

function answerButton(doc, key, ratingClass, label) {
  const button = el(doc, 'button', 'panel-level', undefined, { type: 'button', 'data-key': key });
  button.append(
    el(doc, 'span', `swatch ${ratingClass}`, undefined, { 'aria-hidden': 'true' }),
    label,
  );
  return button;
}

function buildPanel(doc, matrix, e, h, team) {
  const row = matrix.evidence[e];
  const panel = el(doc, 'div', 'rating-panel', undefined, {
    role: 'dialog',
    'aria-label': RATING_PANEL_TEXTS.label,
    'aria-describedby': 'panel-cell',
    'data-evidence': String(e),
    'data-hypothesis': String(h),
  });
  const close = el(doc, 'button', 'panel-close', RATING_PANEL_TEXTS.close, {
    type: 'button',
    'data-key': 'panel-close',
    'aria-label': RATING_PANEL_TEXTS.closeLabel,
  });
  const question = el(doc, 'p', 'cell-question', RATING_PANEL_TEXTS.question);
  const head = el(doc, 'header', 'panel-head');
  head.append(
    el(doc, 'p', 'panel-hypothesis', matrix.hypotheses[h].name),
    el(doc, 'p', 'panel-evidence', row.name),
    // What a reader hears on opening: the cell it rates and the answer it has.
    el(doc, 'p', 'reader-label', ratingPanelCell(matrix.hypotheses[h].name, row, h), {
      id: 'panel-cell',
    }),
  );
  // The five answers in scale order, then not applicable.
  const answers = RATING_LEVELS.map((level) =>
    answerButton(doc, answerKey(level.value), level.className, level.label),
  );
  const label = el(doc, 'label', undefined, RATING_PANEL_TEXTS.notes, { for: 'panel-notes' });
  const notes = el(doc, 'textarea', undefined, undefined, {
    id: 'panel-notes',
    'data-key': dataKey(KEY.notes, e),
    'aria-label': RATING_PANEL_TEXTS.notes,
  });
  notes.value = row.notes;
  panel.append(
    close,
    question,
    head,
    ...answers,
    label,
    notes,
    detailsSection(doc, row, e),
    indicatorButton(doc, row, e),
  );
  if (team.length > 0) panel.append(teamSection(doc, team));
  return panel;
}

// "Watch for this" on a row of evidence, "Mark as seen" on an indicator.
function indicatorButton(doc, row, e) {
  const seen = row.indicator !== true;
  return el(
    doc,
    'button',
    'panel-indicator',
    seen ? INDICATOR_TEXTS.watch : INDICATOR_TEXTS.markSeen,
    {
      type: 'button',
      'data-key': dataKey(KEY.indicator, e),
      title: seen ? INDICATOR_TEXTS.watchTooltip : INDICATOR_TEXTS.markSeenTooltip,
    },
  );
}

// In team view: every other analyst's rating of the cell and their notes for the row, each
// with "Use this rating" where it differs from yours.
function teamSection(doc, entries) {
  const section = el(doc, 'section', 'panel-team', undefined, {
    'aria-label': TEAM_TEXTS.othersHeading,
  });
  section.append(el(doc, 'h3', undefined, TEAM_TEXTS.othersHeading));
  const list = el(doc, 'ul');
  for (const entry of entries) {
    const item = el(doc, 'li', 'panel-team-entry');
    item.append(el(doc, 'p', 'panel-team-rating', `${entry.label}: ${entry.ratingText}`));
    item.append(el(doc, 'p', 'panel-team-notes', entry.notes || TEAM_TEXTS.noNotes));
    if (entry.usable) {
      item.append(
        el(doc, 'button', 'panel-team-use', TEAM_TEXTS.useRating, {
          type: 'button',
          'data-key': dataKey(KEY.useRating, entry.rating ?? 'na'),
          'aria-label': `${TEAM_TEXTS.useRating}: ${entry.label}, ${entry.ratingText}`,
        }),
      );
    }
    list.append(item);
  }
  section.append(list);
  return section;
}

// The link the Open button would hand to the host, or null when the host would refuse it.
// Spaces around a pasted link are not part of it.
function openableLink(text) {
  const link = text.trim();
  return isOpenableLink(link) ? link : null;
}

function detailsSection(doc, row, e) {
  const section = el(doc, 'fieldset', 'panel-details');
  const grid = el(doc, 'div', 'panel-details-grid');
  section.append(el(doc, 'legend', undefined, DETAIL_TEXTS.section), grid);
  for (const [field, kind] of Object.entries(PANEL_DETAIL_KINDS)) {
    const input = el(doc, 'input', undefined, undefined, {
      type: 'text',
      id: kind,
      'data-key': dataKey(kind, e),
      autocomplete: 'off',
      dir: 'auto',
    });
    input.value = typeof row[field] === 'string' ? row[field] : '';
    // Free text: the hint shows the form that sorts by date, and nothing is refused.
    if (field === 'date') input.placeholder = DETAIL_TEXTS.dateHint;
    let control = input;
    if (field === 'link') {
      const open = el(doc, 'button', undefined, DETAIL_TEXTS.open, {
        type: 'button',
        'data-key': dataKey(KEY.openLink, e),
        title: DETAIL_TEXTS.openTooltip,
      });
      open.disabled = openableLink(input.value) === null;
      control = el(doc, 'div', 'panel-link');
      control.append(input, open);
    }
    grid.append(el(doc, 'label', undefined, DETAIL_TEXTS.labels[field], { for: kind }), control);
  }
  return section;
}

function viewport(doc) {
  const view = doc.defaultView;
  const html = doc.documentElement;
  // The layout viewport, without a page scroll bar; the window's size where that is unknown.
  return {
    width: html.clientWidth || view.innerWidth,
    height: html.clientHeight || view.innerHeight,
  };
}

/** Moves the panel to (left, top), kept inside the window; returns the pair used. */
export function clampPanel(panel, left, top) {
  const { width, height } = panel.getBoundingClientRect();
  const window = viewport(panel.ownerDocument);
  const x = Math.min(Math.max(left, 0), Math.max(window.width - width, 0));
  const y = Math.min(Math.max(top, 0), Math.max(window.height - height, 0));
  panel.style.left = `${x}px`;
  panel.style.top = `${y}px`;
  panel.style.right = 'auto';
  panel.style.bottom = 'auto';
  return { left: x, top: y };
}

/** Places the panel where it was last dragged, or in its default corner. */
export function placeRatingPanel(panel, deps) {
  const remembered = deps.position();
  if (remembered) {
    const placed = clampPanel(panel, remembered.left, remembered.top);
    deps.setPosition(placed.left, placed.top);
    return;
  }
  for (const side of ['left', 'top', 'right', 'bottom']) panel.style.removeProperty(side);
  const rect = panel.getBoundingClientRect();
  // A window smaller than the panel pushes it out at the top or left; pull it back in
  // without making that a place the user chose.
  if (rect.left < 0 || rect.top < 0) clampPanel(panel, rect.left, rect.top);
}

function hasModifier(event) {
  return event.ctrlKey || event.altKey || event.metaKey;
}

export function createRatingPanel(root, deps) {
  const doc = root.ownerDocument;
  const view = doc.defaultView;
  let panel = null;
  let observer = null;
  let drag = null;
  // The text of each field the row holds as far as this panel knows: what it opened
  // with or last committed, by the row's field.
  let committed = {};

  function cellOf(node) {
    return { e: Number(node.dataset.evidence), h: Number(node.dataset.hypothesis) };
  }

  function endDrag({ keep }) {
    if (!drag) return;
    doc.removeEventListener('mousemove', onDragMove, true);
    doc.removeEventListener('mouseup', onDragUp, true);
    view.removeEventListener('blur', onDragBlur);
    const { last } = drag;
    drag = null;
    if (keep && last) deps.setPosition(last.left, last.top);
  }

  function onDragMove(event) {
    if (!drag) return;
    if ((event.buttons & 1) === 0) {
      endDrag({ keep: true });
      return;
    }
    const left = drag.rect.left + (event.clientX - drag.x);
    const top = drag.rect.top + (event.clientY - drag.y);
    drag.last = clampPanel(panel, left, top);
  }

  function onDragUp(event) {
    if (event.button === 0) endDrag({ keep: true });
  }

  function onDragBlur() {
    endDrag({ keep: true });
  }

  function onScrollBar(event) {
    if (panel.scrollHeight <= panel.clientHeight) return false;
    const rect = panel.getBoundingClientRect();
    return event.clientX - rect.left - panel.clientLeft >= panel.clientWidth;
  }

  function onMouseDown(event) {
    if (event.button !== 0) return;
    if (event.target.closest?.(NO_DRAG) || onScrollBar(event)) return;
    endDrag({ keep: true });
    event.preventDefault();
    const rect = panel.getBoundingClientRect();
    drag = {
      x: event.clientX,
      y: event.clientY,
      rect: { left: rect.left, top: rect.top },
      last: null,
    };
    doc.addEventListener('mousemove', onDragMove, true);
    doc.addEventListener('mouseup', onDragUp, true);
    view.addEventListener('blur', onDragBlur);
  }

  function answer(rating) {
    const { e, h } = cellOf(panel);
    deps.choose(e, h, rating);
    // Choosing has rendered the page already; unchanged notes need no second rebuild,
    // which in a large matrix would double the wait after every answer.
    close({ focus: true, skipUnchangedNotes: true });
  }

  function onClick(event) {
    const button = event.target.closest?.('button[data-key]');
    if (!button || !panel?.contains(button)) return;
    const key = button.dataset.key;
    if (key === 'panel-close') close({ focus: true });
    else if (keyKind(key) === KEY.answer || keyKind(key) === KEY.useRating) {
      answer(answerOfKey(key));
    } else if (keyKind(key) === KEY.indicator) {
      const { e } = cellOf(panel);
      // The texts typed here are stored first, then the row changes group.
      close({ focus: true });
      deps.toggleIndicator(e);
    } else if (keyKind(key) === KEY.openLink) {
      const link = openableLink(panel.querySelector(`#${PANEL_DETAIL_KINDS.link}`).value);
      // The page never follows a link itself: the host opens it outside, or refuses.
      if (link !== null) deps.openLink(link);
    }
  }

  function onKeyDown(event) {
    if (event.key === 'Escape') {
      event.preventDefault();
      close({ focus: true });
      return;
    }
    if (isTextField(event.target) || hasModifier(event)) return;
    const rating = ratingOfKey(event.key);
    if (rating === undefined) return;
    event.preventDefault();
    answer(rating);
  }

  function commitField(e, field, text) {
    committed[field] = text;
    if (field === 'notes') deps.commitNotes(e, text);
    else deps.commitDetail(e, field, text);
  }

  // The row's field a text field of the panel edits, or null.
  function fieldOf(node) {
    const id = node?.id;
    return Object.keys(TEXT_FIELDS).find((field) => TEXT_FIELDS[field] === id) ?? null;
  }

  function onTextChange(event) {
    const field = fieldOf(event.target);
    if (!panel || field === null) return;
    commitField(cellOf(panel).e, field, event.target.value);
  }

  function onTextInput(event) {
    if (!panel || event.target.id !== PANEL_DETAIL_KINDS.link) return;
    const open = panel.querySelector(`[data-key^="${KEY.openLink}:"]`);
    open.disabled = openableLink(event.target.value) === null;
  }

  function place() {
    if (panel) placeRatingPanel(panel, deps);
  }

  function close({ focus = false, skipUnchangedNotes = false } = {}) {
    if (!panel) return false;
    const closing = panel;
    const { e, h } = cellOf(closing);
    // Take the texts before the panel goes: their change events may never come.
    closing.removeEventListener('change', onTextChange);
    for (const [field, id] of Object.entries(TEXT_FIELDS)) {
      const text = closing.querySelector(`#${id}`).value;
      // The notes are stored on every close, as they always were; a detail only when
      // typed here, so an edit of the same detail in the table is not undone.
      const always = field === 'notes' && !skipUnchangedNotes;
      if (always || text !== committed[field]) commitField(e, field, text);
    }
    endDrag({ keep: false });
    observer?.disconnect();
    observer = null;
    panel = null;
    closing.remove();
    if (focus) deps.focusCell(e, h);
    return true;
  }

  function open(state) {
    const matrix = currentMatrix(state);
    const selection = state.selection;
    if (!matrix || !selection) return false;
    const { evidence: e, hypothesis: h } = selection;
    if (!matrix.evidence[e] || !matrix.hypotheses[h]) return false;
    close({ focus: false });

    const own = matrix.evidence[e].values[h];
    const team = state.team ? teamPanelEntries(state.team, e, h, own) : [];
    panel = buildPanel(doc, matrix, e, h, team);
    committed = {};
    for (const [field, id] of Object.entries(TEXT_FIELDS))
      committed[field] = panel.querySelector(`#${id}`).value;
    panel.addEventListener('click', onClick);
    panel.addEventListener('keydown', onKeyDown);
    panel.addEventListener('change', onTextChange);
    panel.addEventListener('input', onTextInput);
    panel.addEventListener('mousedown', onMouseDown);
    root.append(panel);
    place();
    if (typeof view.ResizeObserver === 'function') {
      observer = new view.ResizeObserver(place);
      observer.observe(panel);
    }
    const value = matrix.evidence[e].values[h];
    panel.querySelector(keySelector(answerKey(RATINGS.includes(value) ? value : null))).focus();
    return true;
  }

  function textsDiffer(state) {
    if (!panel) return false;
    const { e } = cellOf(panel);
    const row = currentMatrix(state)?.evidence[e];
    if (!row) return true;
    return Object.entries(TEXT_FIELDS).some(
      ([field, id]) => row[field] !== panel.querySelector(`#${id}`).value,
    );
  }

  function dispose() {
    endDrag({ keep: false });
    observer?.disconnect();
    observer = null;
  }

  return { open, close, place, isOpen: () => panel !== null, textsDiffer, dispose };
}
