// The dialogs as the controller drives them: the welcome at boot and its actions, About
// from the menu, and the question before the scores show.

import test from 'node:test';
import assert from 'node:assert/strict';
import { setImmediate as tick } from 'node:timers/promises';

import { matrixRecord, projectRecord, startController } from '../fixtures.js';

function untitled(name) {
  return projectRecord([matrixRecord(name, ['H1', 'H2'], [])], { lastIndex: '0' });
}

const SCORES = {
  absolute: [0, 0],
  relative: [0, 0],
  legacy: [0, 0],
  legacyWeighted: [0, 0],
  diagnosticity: [],
  order: [0, 1],
  disagreement: [false, false],
};

// The native side this file's tests start from.
const DEFAULTS = {
  take_pending_open: null,
  read_draft: null,
  take_reloaded_work: null,
  save_draft: null,
  discard_draft: null,
  new_project: () => untitled('Matrix 1'),
  recent_files: ['/cases/border.achz'],
  set_unsaved: null,
  set_menu_state: null,
  set_undo_state: null,
  score_matrix: SCORES,
};

function start(answers = {}) {
  return startController({ answers, defaults: DEFAULTS, debounceMs: 5 });
}

async function settled(controller) {
  for (let i = 0; i < 20; i++) await tick();
  await controller.tail;
}

const dialog = (doc, className) => doc.querySelector(`dialog.${className}`);
const errorText = (doc) => doc.querySelector('.error-bar')?.textContent ?? '';

test('a failing load from the welcome closes it and shows the error; a cancelled picker keeps it', async () => {
  const message = '/cases/border.achz: i/o error: No such file or directory';
  const { doc, controller, bridge } = await start({
    pick_open_path: null,
    load_project: () => Promise.reject(message),
    forget_recent: [],
  });
  const welcome = dialog(doc, 'welcome-dialog');
  assert.equal(doc.activeElement, welcome.querySelector('[data-key="welcome-recent:0"]'));

  welcome.querySelector('[data-key="welcome-open"]').click();
  await settled(controller);
  assert.equal(bridge.named('pick_open_path').length, 1);
  assert.ok(dialog(doc, 'welcome-dialog'), 'cancelling the picker leaves the welcome open');

  dialog(doc, 'welcome-dialog').querySelector('[data-key="welcome-recent:0"]').click();
  await settled(controller);
  assert.equal(dialog(doc, 'welcome-dialog'), null);
  assert.ok(errorText(doc).includes(message));
});

test('the start-up checkbox stores its state for the next start', async () => {
  const { doc, storage } = await start();
  const box = doc.querySelector('[data-key="welcome-startup"]');
  box.click();
  assert.equal(storage.getItem('ach.showWelcome'), 'false');
  box.click();
  assert.equal(storage.getItem('ach.showWelcome'), 'true');
});

test('Escape in the leave dialog keeps Enter Evidence mode and its menu mark', async () => {
  const { window, doc, bridge, controller } = await start();
  dialog(doc, 'welcome-dialog').querySelector('[data-key="welcome-close"]').click();

  bridge.deliver('enter-evidence');
  await settled(controller);
  const leave = dialog(doc, 'leave-evidence-dialog');
  assert.equal(doc.activeElement, leave.querySelector('[data-key="leave-evidence-cancel"]'));
  leave.dispatchEvent(
    new window.KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true }),
  );
  await settled(controller);

  assert.equal(dialog(doc, 'leave-evidence-dialog'), null);
  assert.equal(controller.state.enterEvidence, true);
  assert.equal(bridge.named('set_menu_state').at(-1).enterEvidence, true);
});

test('About from the menu twice leaves one About dialog, over the welcome', async () => {
  const { doc, bridge, controller } = await start();
  bridge.deliver('about');
  bridge.deliver('about');
  await settled(controller);
  assert.equal(doc.querySelectorAll('dialog.about-dialog').length, 1);
  assert.ok(dialog(doc, 'welcome-dialog'));
  assert.equal(
    dialog(doc, 'about-dialog').querySelector('.about-version').textContent,
    'Version 0.2.1',
  );
});
