// The page's dialogs in the real window: the welcome on a first start, the start-up choice
// kept across a restart, the worked example opened from the welcome, About from the menu
// and the question before the scores show. Each test starts from empty data directories,
// so "first start" means no settings, no recent files and no page storage.

import test from 'node:test';
import assert from 'node:assert/strict';

import { pressInWindow, requireCommands, visibleWindows } from './app.js';
import {
  ESCAPE,
  click,
  freshHome,
  menu,
  press,
  shot,
  welcomeShown,
  withAppIn,
} from './fresh-app.js';
import { waitFor } from './webdriver.js';

const DIALOGS = `return [...document.querySelectorAll('dialog')].map((d) => ({
  className: d.className,
  modal: d.matches(':modal'),
  focused: d.contains(document.activeElement) ? document.activeElement.dataset.key ?? null : null,
}));`;

const dialogs = (session) => session.execute(DIALOGS);

/** Presses `key` on the X display with the input focus in the main window, as a user would. */
async function pressOnDisplay(key) {
  const [main] = await visibleWindows('--name', '^Veradin$');
  await pressInWindow(main, key);
}

test('a first start shows the welcome, modal, with New file focused', async () => {
  await withAppIn(await freshHome(), async (session) => {
    // Boot shows the welcome only once it has fetched the recent list.
    await requireCommands(session, 'recent_files');
    assert.deepEqual(await dialogs(session), [
      { className: 'welcome-dialog', modal: true, focused: 'welcome-new' },
    ]);
    assert.equal(
      await session.execute(`return document.querySelector('.welcome-empty')?.textContent`),
      'No recent files yet.',
    );
    const box = await session.execute(
      `const box = document.querySelector('[data-key="welcome-startup"]'); return box && box.checked;`,
    );
    assert.equal(box, true);
    // The dialog's style comes from the page: the palette's panel and a grid layout.
    const style =
      await session.execute(`const s = getComputedStyle(document.querySelector('dialog'));
      return { display: s.display, background: s.backgroundColor };`);
    assert.deepEqual(style, { display: 'grid', background: 'rgb(255, 255, 255)' });
    // The page holds the keyboard from the start, with no click first: a real Escape closes it.
    await pressOnDisplay('Escape');
    await waitFor(async () => (await dialogs(session)).length === 0, {
      what: 'Escape to close the welcome',
    });
  });
});

test('unticking "Show at startup" keeps the welcome closed at the next start; the menu still opens it', async () => {
  const home = await freshHome();
  let ran = false;
  await withAppIn(home, async (session) => {
    await requireCommands(session, 'recent_files');
    ran = true;
    await click(session, '[data-key="welcome-startup"]');
    assert.equal(await session.execute(`return localStorage.getItem('ach.showWelcome')`), 'false');
  });
  if (!ran) return;
  await withAppIn(home, async (session) => {
    assert.deepEqual(await dialogs(session), []);
    await menu(session, 'welcome');
    await waitFor(async () => (await dialogs(session)).length === 1, {
      what: 'the welcome from the menu',
    });
    assert.equal(
      await session.execute(
        `return document.querySelector('[data-key="welcome-startup"]').checked`,
      ),
      false,
    );
  });
});

test('"Open the worked example" opens it untitled and closes the welcome', async () => {
  await withAppIn(await freshHome(), async (session) => {
    await welcomeShown(session);
    assert.deepEqual(await dialogs(session), [
      { className: 'welcome-dialog', modal: true, focused: 'welcome-new' },
    ]);
    await shot(session, 'welcome');
    await click(session, '[data-key="welcome-example"]');
    await waitFor(async () => (await dialogs(session)).length === 0, {
      what: 'the welcome to close',
    });
    const shown = await session.execute(`return {
      matrix: document.querySelector('[data-key="matrix-name"]')?.value ?? null,
      file: document.querySelector('.file-name')?.textContent ?? null,
      rows: document.querySelectorAll('[data-key^="ev-name:"]').length,
    };`);
    assert.deepEqual(shown, { matrix: 'Border build-up', file: 'untitled.achz', rows: shown.rows });
    assert.ok(shown.rows > 0, 'the example has its evidence rows');
  });
});

test('About from the menu shows the version; leaving Enter Evidence asks, and Escape keeps the mode', async () => {
  await withAppIn(await freshHome(), async (session) => {
    await welcomeShown(session);
    await click(session, '[data-key="welcome-close"]');
    await menu(session, 'about');
    await waitFor(async () => (await dialogs(session)).length === 1, { what: 'About' });
    assert.equal(
      await session.execute(`return document.querySelector('.about-version').textContent`),
      'Version 0.2.1',
    );
    await shot(session, 'about');
    await click(session, '[data-key="about-close"]');
    assert.deepEqual(await dialogs(session), []);

    await menu(session, 'enter-evidence');
    await waitFor(async () => (await dialogs(session)).length === 1, { what: 'the leave dialog' });
    assert.deepEqual(await dialogs(session), [
      { className: 'leave-evidence-dialog', modal: true, focused: 'leave-evidence-cancel' },
    ]);
    await shot(session, 'leave-evidence');
    await press(session, ESCAPE);
    await waitFor(async () => (await dialogs(session)).length === 0, {
      what: 'Escape to close the dialog',
    });
    const mode = await session.executeAsync(`const done = arguments[0];
      import('./main.js').then((m) => done(m.controller.state.enterEvidence));`);
    assert.equal(mode, true);
  });
});
