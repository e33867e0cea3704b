// The team view's two questions: whether to show the others' ratings while your document is
// in Enter Evidence mode ("Keep rating", the default, keeps them hidden), and which copy to
// remove. Built like the page's other dialogs, so they close the same ways.

import { el } from './dom.js';
import { openModalDialog } from './dialogs.js';
import { TEAM_TEXTS } from '../model/team.js';

const QUESTION = 'team-question-dialog';
const REMOVE = 'team-remove-dialog';

function button(doc, key, text) {
  return el(doc, 'button', undefined, text, { 'data-key': key, type: 'button' });
}

// A dialog whose `settle` is called once with the answer; closing it any other way answers
// `fallback`.
function askWith(root, className, fallback, build, cancelKey, cancelText) {
  let settle;
  const answer = new Promise((resolve) => {
    settle = resolve;
  });
  const dialog = openModalDialog(
    root,
    className,
    (body) => build(body, settle),
    cancelKey,
    cancelText,
  );
  dialog.addEventListener('close', () => settle(fallback));
  dialog.addEventListener('keydown', (event) => {
    if (event.key === 'Escape') settle(fallback);
  });
  dialog
    .querySelector(`[data-key="${cancelKey}"]`)
    .addEventListener('click', () => settle(fallback));
  return { dialog, answer };
}

/** Resolves to true for "Show ratings", false for "Keep rating" (which has the focus). */
export function openTeamQuestionDialog(root) {
  const doc = root.ownerDocument;
  const { dialog, answer } = askWith(
    root,
    QUESTION,
    false,
    (body, settle) => {
      const text = el(doc, 'p', 'team-question-body', TEAM_TEXTS.question, {
        id: `${QUESTION}-title`,
      });
      body.setAttribute('aria-labelledby', text.id);
      const show = button(doc, 'team-question-show', TEAM_TEXTS.showRatings);
      show.addEventListener('click', () => {
        settle(true);
        body.close?.();
        body.remove();
      });
      body.append(text, show);
    },
    'team-question-keep',
    TEAM_TEXTS.keepRating,
  );
  dialog.querySelector('[data-key="team-question-keep"]').focus();
  return answer;
}

/** Resolves to the index of the copy to remove, or null when cancelled. */
export function openRemoveCopyDialog(root, labels) {
  const doc = root.ownerDocument;
  const { dialog, answer } = askWith(
    root,
    REMOVE,
    null,
    (body, settle) => {
      const label = el(doc, 'label', undefined, TEAM_TEXTS.removeCopyLabel, {
        for: 'team-remove-choice',
        id: `${REMOVE}-title`,
      });
      body.setAttribute('aria-labelledby', label.id);
      const choice = el(doc, 'select', undefined, undefined, { id: 'team-remove-choice' });
      labels.forEach((text, i) => {
        const option = el(doc, 'option', undefined, text);
        option.value = String(i);
        choice.append(option);
      });
      const remove = button(doc, 'team-remove-confirm', TEAM_TEXTS.remove);
      remove.addEventListener('click', () => {
        settle(Number(choice.value));
        body.close?.();
        body.remove();
      });
      body.append(label, choice, remove);
    },
    'team-remove-cancel',
    TEAM_TEXTS.cancel,
  );
  dialog.querySelector('#team-remove-choice').focus();
  return answer;
}
