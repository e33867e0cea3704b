import test from 'node:test';
import assert from 'node:assert/strict';

import {
  closeWelcomeDialog,
  openAboutDialog,
  openLeaveEvidenceDialog,
  openModalDialog,
  openWelcomeDialog,
  removeDialog,
} from '../../view/dialogs.js';
import { ABOUT_TEXTS, LEAVE_EVIDENCE_TEXTS } from '../../model/texts.js';
import { mainPage } from '../fixtures.js';

function page() {
  const window = mainPage();
  return { window, document: window.document, root: window.document.getElementById('app') };
}

/** Actions that record their calls; each action's promise is settled by the test. */
function recordingActions() {
  const calls = [];
  const pending = [];
  const action =
    (name) =>
    (...args) => {
      calls.push([name, ...args]);
      return new Promise((resolve, reject) => pending.push({ resolve, reject }));
    };
  return {
    calls,
    pending,
    actions: {
      openRecent: action('openRecent'),
      newFile: action('newFile'),
      openFile: action('openFile'),
      openExample: action('openExample'),
      showHelp: action('showHelp'),
      setShowAtStartup: (state) => calls.push(['setShowAtStartup', state]),
    },
  };
}

const key = (dialog, name) => dialog.querySelector(`[data-key="${name}"]`);
const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

function pressEscape(window, target) {
  const event = new window.KeyboardEvent('keydown', {
    key: 'Escape',
    bubbles: true,
    cancelable: true,
  });
  target.dispatchEvent(event);
  return event;
}

test('the welcome dialog lays out its parts in order, and with no recent files focuses New file', () => {
  const { document, root } = page();
  const dialog = openWelcomeDialog(root, [], true, recordingActions().actions);

  assert.equal(dialog.localName, 'dialog');
  assert.equal(dialog.className, 'welcome-dialog');
  assert.ok(dialog.open, 'shown even where modal opening is unavailable');
  assert.deepEqual(
    [...dialog.children].map(
      (child) => child.localName + (child.className ? `.${child.className}` : ''),
    ),
    ['h2', 'div.welcome-columns', 'label.welcome-footer', 'button'],
  );
  assert.equal(dialog.querySelector('h2').textContent, 'Welcome to Veradin');
  const [recent, start] = dialog.querySelectorAll('.welcome-columns > section');
  assert.deepEqual(
    [...recent.children].map((child) => [child.localName, child.textContent]),
    [
      ['h3', 'Open recent'],
      ['p', 'No recent files yet.'],
    ],
  );
  assert.equal(recent.querySelector('p').className, 'welcome-empty');
  assert.deepEqual(
    [...start.children].map((child) => [
      child.localName,
      child.dataset.key ?? '',
      child.textContent,
    ]),
    [
      ['h3', '', 'Start'],
      ['button', 'welcome-new', 'New file'],
      ['button', 'welcome-open', 'Open file…'],
      ['h3', '', 'Learn'],
      ['button', 'welcome-example', 'Open the worked example'],
      ['button', 'welcome-help', 'Getting started'],
    ],
  );
  assert.equal(dialog.lastElementChild.dataset.key, 'welcome-close');
  assert.equal(dialog.lastElementChild.textContent, 'Close');
  assert.equal(dialog.querySelector('.welcome-footer').textContent, 'Show at startup');
  assert.equal(document.activeElement, key(dialog, 'welcome-new'));
});

test('recent entries show the file name, or the whole path without a separator, and focus the first', () => {
  const { document, root } = page();
  const paths = ['/home/ann/cases/border.achz', 'C:\\Cases\\old.ach', 'plain.ach', '/srv/share/'];
  const { actions, calls } = recordingActions();
  const dialog = openWelcomeDialog(root, paths, false, actions);

  const entries = [...dialog.querySelectorAll('ul.welcome-recent > li > button')];
  assert.deepEqual(
    entries.map((entry) => [entry.dataset.key, entry.textContent, entry.title]),
    [
      ['welcome-recent:0', 'border.achz', paths[0]],
      ['welcome-recent:1', 'old.ach', paths[1]],
      ['welcome-recent:2', 'plain.ach', paths[2]],
      // Nothing after the last separator: the whole path rather than an empty button.
      ['welcome-recent:3', '/srv/share/', paths[3]],
    ],
  );
  assert.equal(dialog.querySelector('.welcome-empty'), null);
  assert.equal(document.activeElement, entries[0]);

  entries[1].click();
  assert.deepEqual(calls, [['openRecent', paths[1]]]);
  assert.ok(dialog.isConnected, 'an action does not close the dialog itself');
});

test('one welcome action runs at a time: clicks while it runs are ignored, whatever its outcome', async () => {
  const { root } = page();
  const { actions, calls, pending } = recordingActions();
  const dialog = openWelcomeDialog(root, ['/a/b.ach'], true, actions);

  key(dialog, 'welcome-new').click();
  key(dialog, 'welcome-new').click();
  key(dialog, 'welcome-open').click();
  key(dialog, 'welcome-recent:0').click();
  assert.deepEqual(calls, [['newFile']]);
  assert.equal(dialog.getAttribute('aria-busy'), 'true');

  pending[0].reject(new Error('declined'));
  await settle();
  assert.equal(dialog.hasAttribute('aria-busy'), false);
  key(dialog, 'welcome-example').click();
  key(dialog, 'welcome-help').click();
  assert.deepEqual(calls, [['newFile'], ['openExample']]);

  pending[1].resolve();
  await settle();
  key(dialog, 'welcome-help').click();
  assert.deepEqual(calls, [['newFile'], ['openExample'], ['showHelp']]);
});

test('an action that throws at once still clears the busy mark', async () => {
  const { root } = page();
  let runs = 0;
  const { actions } = recordingActions();
  actions.openFile = () => {
    runs += 1;
    throw new Error('broken');
  };
  const dialog = openWelcomeDialog(root, [], null, actions);
  key(dialog, 'welcome-open').click();
  await settle();
  key(dialog, 'welcome-open').click();
  assert.equal(runs, 2);
});

test('the start-up checkbox exists only with storage, starts from the preference and reports changes', () => {
  for (const [showAtStartup, expected] of [
    [null, null],
    [undefined, null],
    [true, true],
    [false, false],
  ]) {
    const { root } = page();
    const { actions, calls } = recordingActions();
    const dialog = openWelcomeDialog(root, [], showAtStartup, actions);
    const checkbox = key(dialog, 'welcome-startup');
    if (expected === null) {
      assert.equal(checkbox, null, `no checkbox for ${showAtStartup}`);
      assert.equal(dialog.querySelector('.welcome-footer'), null);
      assert.equal(dialog.lastElementChild.dataset.key, 'welcome-close');
      continue;
    }
    assert.equal(checkbox.type, 'checkbox');
    assert.equal(checkbox.checked, expected);
    assert.equal(checkbox.closest('label').className, 'welcome-footer');
    checkbox.click();
    assert.deepEqual(calls, [['setShowAtStartup', !expected]]);
  }
});

test('the welcome closes by Close, by Escape, by closeWelcomeDialog, and a second one replaces the first', () => {
  const { window, root } = page();
  const { actions } = recordingActions();

  let dialog = openWelcomeDialog(root, [], true, actions);
  key(dialog, 'welcome-close').click();
  assert.equal(root.querySelector('dialog'), null);

  dialog = openWelcomeDialog(root, [], true, actions);
  const escape = pressEscape(window, key(dialog, 'welcome-new'));
  assert.ok(escape.defaultPrevented);
  assert.equal(root.querySelector('dialog'), null);

  const first = openWelcomeDialog(root, ['/x.ach'], true, actions);
  const second = openWelcomeDialog(root, [], true, actions);
  assert.equal(first.isConnected, false);
  assert.deepEqual([...root.querySelectorAll('dialog')], [second]);

  // About stacks over the welcome; closing the welcome leaves About alone.
  const about = openAboutDialog(root);
  closeWelcomeDialog(root);
  assert.deepEqual([...root.querySelectorAll('dialog')], [about]);
  closeWelcomeDialog(root); // nothing left to close
});

test('About shows the version and its text, and opening it twice leaves one', () => {
  const { window, root } = page();
  openAboutDialog(root);
  const dialog = openAboutDialog(root);
  assert.deepEqual([...root.querySelectorAll('dialog')], [dialog]);
  assert.equal(dialog.className, 'about-dialog');
  assert.deepEqual(
    [...dialog.children].map((child) => [
      child.localName,
      child.className || child.dataset.key || '',
      child.textContent,
    ]),
    [
      ['h2', '', 'Veradin'],
      ['p', 'about-version', 'Version 0.2.1'],
      ['p', 'about-body', ABOUT_TEXTS.body],
      ['button', 'about-close', 'Close'],
    ],
  );
  assert.ok(ABOUT_TEXTS.body.startsWith('Release 1 makes three changes: the cell asks'));
  pressEscape(window, dialog);
  assert.equal(root.querySelector('dialog'), null);
});

test('the leave dialog focuses Keep rating; only Show scores runs the action, after the dialog is gone', () => {
  const { window, document, root } = page();
  let confirmed = 0;
  let openWhenConfirmed = null;
  const confirm = () => {
    confirmed += 1;
    openWhenConfirmed = root.querySelector('dialog.leave-evidence-dialog');
  };

  const exits = [
    ['Keep rating', (dialog) => key(dialog, 'leave-evidence-cancel').click()],
    ['Escape', (dialog) => assert.ok(pressEscape(window, document.activeElement).defaultPrevented)],
    ['its own close', (dialog) => dialog.dispatchEvent(new window.Event('close'))],
  ];
  for (const [name, leave] of exits) {
    const dialog = openLeaveEvidenceDialog(root, confirm);
    assert.equal(document.activeElement, key(dialog, 'leave-evidence-cancel'), name);
    leave(dialog);
    assert.equal(root.querySelector('dialog'), null, name);
    assert.equal(confirmed, 0, `${name} keeps the mode`);
  }

  const dialog = openLeaveEvidenceDialog(root, confirm);
  assert.deepEqual(
    [...dialog.children].map((child) => [
      child.localName,
      child.dataset.key ?? child.className,
      child.textContent,
    ]),
    [
      ['h2', '', 'Show the scores?'],
      ['p', 'leave-evidence-body', LEAVE_EVIDENCE_TEXTS.body],
      ['button', 'leave-evidence-confirm', 'Show scores'],
      ['button', 'leave-evidence-cancel', 'Keep rating'],
    ],
  );
  key(dialog, 'leave-evidence-confirm').click();
  assert.equal(confirmed, 1);
  assert.equal(openWhenConfirmed, null);
  assert.equal(root.querySelector('dialog'), null);
});

test('the builder opens modally where it can, and falls back to the open attribute when that throws', () => {
  const { root, window } = page();
  const proto = window.HTMLDialogElement.prototype;
  const shown = [];
  for (const [name, showModal] of [
    [
      'works',
      function showModal() {
        shown.push(this.className);
      },
    ],
    [
      'throws',
      () => {
        throw new window.DOMException('not allowed', 'InvalidStateError');
      },
    ],
  ]) {
    proto.showModal = showModal;
    const dialog = openModalDialog(root, `probe-${name}`, (d) => d.append('body'), 'probe-close');
    assert.equal(dialog.hasAttribute('open'), name === 'throws', name);
    assert.equal(dialog.lastElementChild.textContent, 'Close', 'default close text');
  }
  delete proto.showModal;
  assert.deepEqual(shown, ['probe-works']);
  removeDialog(root, 'probe-works');
  removeDialog(root, 'probe-throws');
  assert.equal(root.querySelector('dialog'), null);
});
