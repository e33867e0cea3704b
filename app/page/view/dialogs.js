// The page's own modal dialogs: the welcome dialog, About, the question asked before the
// scores are shown, and the offer of a draft at start. One builder makes them all, so they close the same way (their
// close button, Escape, the element's own close) and at most one of each class exists.

import { appVersion } from '../version.js';
import { el } from './dom.js';
import { keySelector } from '../model/keys.js';
import { focusTarget } from './rating-cell.js';
import {
  ABOUT_TEXTS,
  DIALOG_CLOSE,
  DRAFT_TEXTS,
  LEAVE_EVIDENCE_TEXTS,
  WELCOME_TEXTS,
  baseName,
  versionText,
} from '../model/texts.js';

const WELCOME = 'welcome-dialog';
const ABOUT = 'about-dialog';
const LEAVE_EVIDENCE = 'leave-evidence-dialog';
const DRAFT = 'draft-dialog';

function button(doc, key, text) {
  return el(doc, 'button', undefined, text, { 'data-key': key, type: 'button' });
}

/** The heading that names the dialog for assistive technology. */
function heading(dialog, level, text) {
  const id = `${dialog.className}-title`;
  dialog.setAttribute('aria-labelledby', id);
  return el(dialog.ownerDocument, `h${level}`, undefined, text, { id });
}

function dialogsOf(root, className) {
  return [...root.querySelectorAll('dialog')].filter((dialog) =>
    dialog.classList.contains(className),
  );
}

// Where the focus was when each dialog opened: the root and the `data-key` of the element.
const openers = new WeakMap();

function dismiss(dialog) {
  // Closing first takes the dialog out of the top layer and gives focus back to where it
  // was before the dialog opened; removing alone would leave focus nowhere.
  if (dialog.open && typeof dialog.close === 'function') {
    try {
      dialog.close();
    } catch {
      // Removing it below is all that matters.
    }
  }
  dialog.remove();
  // The element that had the focus may have been drawn anew meanwhile: the focus goes to
  // the one with its key.
  const opener = openers.get(dialog);
  const doc = dialog.ownerDocument;
  const active = doc.activeElement;
  if (!opener || (active && active !== doc.body && active.isConnected)) return;
  focusTarget(opener.root.querySelector(keySelector(opener.key)))?.focus({ preventScroll: true });
}

function rememberOpener(root, dialog) {
  const active = root.ownerDocument.activeElement;
  const key = active?.closest?.('[data-key]')?.getAttribute('data-key');
  if (key && root.contains(active) && !active.closest('dialog')) openers.set(dialog, { root, key });
}

/** Removes the dialog of that class under the root, if there is one. */
export function removeDialog(root, className) {
  for (const dialog of dialogsOf(root, className)) dismiss(dialog);
}

/**
 * Builds a dialog of the class (replacing any open one), lets `build` fill it, appends the
 * close button and opens it modally where the document can.
 */
export function openModalDialog(root, className, build, closeKey, closeText = DIALOG_CLOSE) {
  removeDialog(root, className);
  const doc = root.ownerDocument;
  const dialog = el(doc, 'dialog', className);
  build(dialog);

  const close = button(doc, closeKey, closeText);
  close.addEventListener('click', () => dismiss(dialog));
  dialog.append(close);

  dialog.addEventListener('keydown', (event) => {
    if (event.key !== 'Escape') return;
    event.preventDefault();
    dismiss(dialog);
  });
  dialog.addEventListener('close', () => dialog.remove());

  rememberOpener(root, dialog);
  root.append(dialog);
  let modal = false;
  if (typeof dialog.showModal === 'function') {
    try {
      dialog.showModal();
      modal = true;
    } catch {
      // Shown without modality below.
    }
  }
  if (!modal) dialog.setAttribute('open', '');
  return dialog;
}

/**
 * The welcome dialog. `showAtStartup` is true, false, or null when there is no page
 * storage to keep the choice in (then the checkbox is left out). The actions return
 * promises; while one runs, clicks on the other action buttons are ignored.
 */
export function openWelcomeDialog(root, recentPaths, showAtStartup, actions) {
  const doc = root.ownerDocument;
  let busy = false;
  let dialog = null;

  const run = (action, ...args) => {
    if (busy) return;
    busy = true;
    dialog?.setAttribute('aria-busy', 'true');
    const finished = () => {
      busy = false;
      dialog?.removeAttribute('aria-busy');
    };
    let result;
    try {
      result = action(...args);
    } catch (error) {
      result = Promise.reject(error);
    }
    // The controller reports an action's failure itself; here it only ends the busy mark.
    Promise.resolve(result).then(finished, finished);
  };
  const actionButton = (key, text, action) => {
    const node = button(doc, key, text);
    node.addEventListener('click', () => run(action));
    return node;
  };

  dialog = openModalDialog(
    root,
    WELCOME,
    (body) => {
      body.append(heading(body, 2, WELCOME_TEXTS.heading));

      const recent = el(doc, 'section');
      recent.append(el(doc, 'h3', undefined, WELCOME_TEXTS.openRecent));
      if (recentPaths.length === 0) {
        recent.append(el(doc, 'p', 'welcome-empty', WELCOME_TEXTS.noRecent));
      } else {
        const list = el(doc, 'ul', 'welcome-recent');
        recentPaths.forEach((path, index) => {
          const entry = button(doc, `welcome-recent:${index}`, baseName(path) || path);
          entry.title = path;
          entry.addEventListener('click', () => run(actions.openRecent, path));
          const item = el(doc, 'li');
          item.append(entry);
          list.append(item);
        });
        recent.append(list);
      }

      const start = el(doc, 'section');
      start.append(
        el(doc, 'h3', undefined, WELCOME_TEXTS.start),
        actionButton('welcome-new', WELCOME_TEXTS.newFile, actions.newFile),
        actionButton('welcome-open', WELCOME_TEXTS.openFile, actions.openFile),
        el(doc, 'h3', undefined, WELCOME_TEXTS.learn),
        actionButton('welcome-example', WELCOME_TEXTS.openExample, actions.openExample),
        actionButton('welcome-help', WELCOME_TEXTS.gettingStarted, actions.showHelp),
      );

      const columns = el(doc, 'div', 'welcome-columns');
      columns.append(recent, start);
      body.append(columns);

      if (showAtStartup === true || showAtStartup === false) {
        const footer = el(doc, 'label', 'welcome-footer');
        const checkbox = el(doc, 'input', undefined, undefined, {
          'data-key': 'welcome-startup',
          type: 'checkbox',
        });
        checkbox.checked = showAtStartup;
        checkbox.addEventListener('change', () => actions.setShowAtStartup(checkbox.checked));
        footer.append(checkbox, doc.createTextNode(WELCOME_TEXTS.showAtStartup));
        body.append(footer);
      }
    },
    'welcome-close',
    WELCOME_TEXTS.close,
  );

  const first =
    dialog.querySelector('[data-key="welcome-recent:0"]') ??
    dialog.querySelector('[data-key="welcome-new"]');
  first.focus();
  return dialog;
}

export function closeWelcomeDialog(root) {
  removeDialog(root, WELCOME);
}

/** About: the product, its version and what this release changed. */
export function openAboutDialog(root) {
  const doc = root.ownerDocument;
  return openModalDialog(
    root,
    ABOUT,
    (body) => {
      body.append(
        heading(body, 2, ABOUT_TEXTS.heading),
        el(doc, 'p', 'about-version', versionText(appVersion)),
        el(doc, 'p', 'about-body', ABOUT_TEXTS.body),
      );
    },
    'about-close',
    ABOUT_TEXTS.close,
  );
}

/**
 * Asks before the scores become visible. `confirm` runs after the dialog is gone; every
 * other way out changes nothing. "Keep rating" has the focus, so Enter keeps the mode.
 */
export function openLeaveEvidenceDialog(root, confirm) {
  const doc = root.ownerDocument;
  const dialog = openModalDialog(
    root,
    LEAVE_EVIDENCE,
    (body) => {
      const text = el(doc, 'p', 'leave-evidence-body', LEAVE_EVIDENCE_TEXTS.body, {
        id: 'leave-evidence-dialog-body',
      });
      body.setAttribute('aria-describedby', text.id);
      const show = button(doc, 'leave-evidence-confirm', LEAVE_EVIDENCE_TEXTS.confirm);
      show.addEventListener('click', () => {
        dismiss(body);
        confirm();
      });
      body.append(heading(body, 2, LEAVE_EVIDENCE_TEXTS.heading), text, show);
    },
    'leave-evidence-cancel',
    LEAVE_EVIDENCE_TEXTS.cancel,
  );
  dialog.querySelector('[data-key="leave-evidence-cancel"]').focus();
  return dialog;
}

/**
 * Offers the unsaved work a crash or a kill left behind: `name` is the document's file name
 * (null for an untitled project), `when` the draft's time as the user reads it. `choice`
 * resolves to "restore" or "discard" for the buttons, and to "keep" when the dialog goes
 * any other way (Escape): the draft then stays for the next start. "Restore" has the focus.
 */
export function openDraftDialog(root, { name, when, changedOnDisk }) {
  const doc = root.ownerDocument;
  let settle;
  const choice = new Promise((resolve) => {
    settle = resolve;
  });
  const dialog = openModalDialog(
    root,
    DRAFT,
    (body) => {
      const first = el(
        doc,
        'p',
        'draft-name',
        DRAFT_TEXTS.closedWith(name ?? DRAFT_TEXTS.untitled),
        {
          id: `${DRAFT}-title`,
        },
      );
      body.setAttribute('aria-labelledby', first.id);
      body.append(first, el(doc, 'p', 'draft-time', DRAFT_TEXTS.time(when)));
      if (changedOnDisk) body.append(el(doc, 'p', 'draft-changed', DRAFT_TEXTS.changedOnDisk));
      const restore = button(doc, 'draft-restore', DRAFT_TEXTS.restore);
      restore.addEventListener('click', () => {
        settle('restore');
        dismiss(body);
      });
      body.append(restore);
    },
    'draft-discard',
    DRAFT_TEXTS.discard,
  );
  dialog
    .querySelector('[data-key="draft-discard"]')
    .addEventListener('click', () => settle('discard'));
  dialog.addEventListener('keydown', (event) => {
    if (event.key === 'Escape') settle('keep');
  });
  dialog.addEventListener('close', () => settle('keep'));
  dialog.querySelector('[data-key="draft-restore"]').focus();
  return { dialog, choice };
}
