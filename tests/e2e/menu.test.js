// The native menu bar, its accelerators, the panels and the message dialog, and the help
// window, in the real application: keys go to the X display through xdotool, the menu's
// marks are read from the accessibility tree, and ids are heard by a `menu` listener that
// the test registers in the page through the bridge (so nothing here depends on the page's
// own interface).

import test from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdtemp, realpath } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

import {
  AppProcess,
  mainWindow,
  OUTPUT,
  pressCloseButton,
  pressInWindow,
  screenshot,
  visibleWindows,
  waitUntilNoApp,
  withApp,
} from './app.js';
import { waitFor } from './webdriver.js';

const run = promisify(execFile);
const MENU_STATES = path.join(
  path.dirname(fileURLToPath(import.meta.url)),
  'tools',
  'menu_states.py',
);

async function xdotool(...args) {
  const { stdout } = await run('xdotool', args);
  return stdout.trim();
}

/** Visible X windows whose title is exactly `title`. */
const windowsTitled = (title) => visibleWindows('--name', `^${title}$`);

// Starts the app under WebDriver once its page has loaded; `env` lets a test turn the
// accessibility bridge on.
function withSession(fn, { env, cwd } = {}) {
  return withApp(
    [],
    async (session) => {
      await waitFor(
        async () => (await session.execute('return document.readyState')) === 'complete',
        {
          what: 'the page to load',
        },
      );
      await fn(session);
    },
    { env, cwd },
  );
}

const LISTEN = `const done = arguments[arguments.length - 1];
  window.__heard = [];
  import('./control/bridge.js')
    .then((bridge) => bridge.onMenu((id) => window.__heard.push(id)))
    .then(() => done(true), (error) => done(String(error)));`;

const heard = (session) => session.execute('return window.__heard');

function menuState(overrides = {}) {
  return {
    scheme: 'safe',
    legacyWeighted: false,
    enterEvidence: false,
    hasMatrix: true,
    theme: 'system',
    showDetails: false,
    teamView: false,
    ...overrides,
  };
}

test('each accelerator reaches the page as its id while the focus is in a text field', async () => {
  await withSession(async (session) => {
    assert.equal(await session.executeAsync(LISTEN), true);
    // Focus in an editable field inside the web view, where the page would take keys itself.
    // A modal dialog (the welcome at start-up) would make the rest of the page inert.
    await session.execute(`for (const dialog of document.querySelectorAll('dialog')) dialog.remove();
      const field = document.createElement('input');
      field.id = 'e2e-field'; field.value = 'abc';
      document.body.append(field); field.focus();`);
    const main = await mainWindow();
    const keys = [
      ['ctrl+shift+e', 'add-evidence'],
      ['ctrl+shift+h', 'add-hypothesis'],
      ['ctrl+r', 'carrying-rows'],
      ['ctrl+e', 'enter-evidence'],
      ['F1', 'help'],
    ];
    for (const [key, id] of keys) {
      // The page may report its own state meanwhile (a project opens in Enter Evidence mode,
      // which disables Ctrl+R); each try makes every item enabled again first.
      await waitFor(
        async () => {
          await session.invoke('set_menu_state', menuState());
          await pressInWindow(main, key);
          await waitFor(async () => (await heard(session)).includes(id), {
            timeout: 3000,
            what: id,
          }).catch(() => {});
          return (await heard(session)).includes(id);
        },
        { timeout: 20000, interval: 10, what: `${key} to send ${id}` },
      );
    }

    // A disabled item's accelerator sends nothing: Ctrl+Shift+H without a matrix, then F1 as
    // a marker that keys are being delivered.
    await session.execute('window.__heard.length = 0');
    await session.invoke('set_menu_state', menuState({ hasMatrix: false }));
    await pressInWindow(main, 'ctrl+shift+h');
    await pressInWindow(main, 'F1');
    await waitFor(async () => (await heard(session)).includes('help'), {
      what: 'F1 after a disabled key',
    });
    assert.deepEqual(await heard(session), ['help']);

    // Edit's items act in the web view and send nothing: Ctrl+A selects the field's text.
    // The ids above reached the real page: Ctrl+E opened its modal leave question.
    await session.execute(`for (const dialog of document.querySelectorAll('dialog')) dialog.remove();
      document.getElementById('e2e-field').focus();
      document.getElementById('e2e-field').setSelectionRange(0, 0); window.__heard.length = 0;`);
    await pressInWindow(main, 'ctrl+a');
    await waitFor(
      async () =>
        (await session.execute(`const f = document.getElementById('e2e-field');
        return [f.selectionStart, f.selectionEnd].join(',')`)) === '0,3',
      { what: 'Ctrl+A to select the field' },
    );
    assert.deepEqual(await heard(session), []);
  });
});

test('Control+Q reaches the page, which ends the application', async () => {
  await waitUntilNoApp();
  const cwd = await mkdtemp(path.join(tmpdir(), 'veradin-quit-'));
  const app = new AppProcess([], { cwd });
  try {
    await app.waitForLine('ACH: frontend ready');
    const main = await mainWindow();
    await pressInWindow(main, 'ctrl+q');
    const { code } = await app.exited;
    assert.equal(code, 0);
    assert.ok(app.diagnostics().includes('ACH: exit_app'), app.stderr);
  } finally {
    await app.stop();
  }
});

test('the menu marks and enabled items follow set_menu_state, as the accessibility tree shows', async () => {
  // Its own data directory: files other tests opened would fill Open Recent.
  const env = {
    ...process.env,
    XDG_DATA_HOME: await mkdtemp(path.join(tmpdir(), 'veradin-menu-')),
  };
  delete env.NO_AT_BRIDGE;
  await withSession(
    async (session) => {
      assert.equal(await session.executeAsync(LISTEN), true);
      const read = async () =>
        JSON.parse((await run('/usr/bin/python3', [MENU_STATES], { env })).stdout);
      const dependent = [
        'Add hypothesis',
        'Add evidence',
        'Duplicate matrix',
        'Enter Evidence mode',
        'Which evidence is decisive?',
        'Print',
        'Export CSV\u2026',
        'Export HTML\u2026',
        'Export Spreadsheet\u2026',
        "Compare with Other Analysts' Copies\u2026",
      ];
      // Enabled only in team view.
      const team = ['Add a Copy\u2026', 'Remove a Copy', 'Leave Team View'];
      const groups = [
        'Colour-blind safe',
        'Blue / Yellow',
        'Red / Green',
        'System',
        'Light',
        'Dark',
        'Show legacy weighted score',
        'Show Evidence Details',
        'Enter Evidence mode',
      ];
      const cases = [
        {
          state: menuState({
            scheme: 'red-green',
            theme: 'dark',
            legacyWeighted: true,
            enterEvidence: true,
          }),
          checked: ['Red / Green', 'Dark', 'Show legacy weighted score', 'Enter Evidence mode'],
          disabled: ['Which evidence is decisive?'],
        },
        {
          state: menuState({
            scheme: 'red-green',
            theme: 'dark',
            legacyWeighted: true,
            enterEvidence: true,
            hasMatrix: false,
          }),
          checked: ['Red / Green', 'Dark', 'Show legacy weighted score', 'Enter Evidence mode'],
          disabled: dependent,
        },
        {
          state: menuState({ scheme: 'nonsense', theme: 'light' }),
          checked: ['Light'],
          disabled: [],
        },
        {
          state: menuState({ showDetails: true }),
          checked: ['Colour-blind safe', 'System', 'Show Evidence Details'],
          disabled: [],
        },
        {
          state: menuState({ teamView: true }),
          checked: ['Colour-blind safe', 'System'],
          disabled: [],
          inTeam: true,
        },
      ];
      let items;
      await waitFor(
        async () => {
          try {
            items = await read();
            return true;
          } catch {
            return false;
          }
        },
        { what: 'the menu on the accessibility bus' },
      );
      assert.deepEqual(items._bar, ['Veradin', 'File', 'Edit', 'View', 'Matrix', 'Help']);
      assert.equal(items['Enter Evidence mode'].role, 'check menu item');
      assert.equal(items.Team.role, 'menu', 'Matrix \u2192 Team is a submenu');
      assert.equal(items['No recent files'].enabled, false);
      for (const label of [
        'Undo',
        'Redo',
        'Cut',
        'Copy',
        'Paste',
        'Select All',
        'Quit Veradin#2',
        'About Veradin#2',
      ]) {
        assert.ok(items[label], `${label} is in the menu`);
      }
      for (const { state, checked, disabled, inTeam = false } of cases) {
        const expected = {};
        for (const label of groups) expected[`${label} checked`] = checked.includes(label);
        for (const label of dependent) expected[`${label} enabled`] = !disabled.includes(label);
        for (const label of team) expected[`${label} enabled`] = inTeam;
        const seen = () => {
          const out = {};
          for (const label of groups) out[`${label} checked`] = items[label].checked;
          for (const label of dependent) out[`${label} enabled`] = items[label].enabled;
          for (const label of team) out[`${label} enabled`] = items[label].enabled;
          return out;
        };
        // The page may report its own state once while booting; ours is set again until it holds.
        await waitFor(
          async () => {
            assert.deepEqual(await session.invoke('set_menu_state', state), {
              ok: true,
              value: null,
            });
            items = await read();
            return JSON.stringify(seen()) === JSON.stringify(expected);
          },
          { what: `the menu to show ${JSON.stringify(state)}` },
        ).catch(() => {});
        assert.deepEqual(seen(), expected, JSON.stringify(state));
        for (const label of [
          'New',
          'Open\u2026',
          'Save',
          'Save As\u2026',
          'Veradin Help',
          'Quit Veradin',
        ]) {
          assert.equal(items[label].enabled, true, label);
        }
      }
      // Setting a mark is not the user's choice: the page heard nothing.
      assert.deepEqual(await heard(session), []);
    },
    { env },
  );
});

test('the discard question answered with Escape is false', async () => {
  await withSession(async (session) => {
    const main = await mainWindow();
    const answer = session.invoke('confirm_discard', { message: 'Discard unsaved changes?' });
    let dialog;
    await waitFor(
      async () => {
        dialog = (await windowsTitled('Veradin')).find((id) => id !== main);
        return Boolean(dialog);
      },
      { what: 'the discard question' },
    );
    await pressInWindow(dialog, 'Escape');
    assert.deepEqual(await answer, { ok: true, value: false });
    assert.deepEqual(await windowsTitled('Veradin'), [main]);
  });
});

test('a save panel answered with a typed name gives the completed path', async () => {
  const cwd = await realpath(await mkdtemp(path.join(tmpdir(), 'veradin-save-')));
  await withSession(
    async (session) => {
      const main = await mainWindow();
      const answer = session.invoke('pick_save_path', { suggested: 'untitled.achz' });
      let panel;
      await waitFor(
        async () => {
          const ids = await visibleWindows('--classname', 'veradin');
          panel = ids.find((id) => id !== main);
          return Boolean(panel);
        },
        { what: 'the save panel' },
      );
      await mkdirScreenshot('save-panel.png');
      await pressInWindow(panel, 'ctrl+a');
      await xdotool('type', '--delay', '20', `${cwd}/notes`);
      await xdotool('key', 'Return');
      assert.deepEqual(await answer, { ok: true, value: `${cwd}/notes.achz` });
    },
    { cwd },
  );
});

test('print_page shows the print panel, and cancelling it answers null', async () => {
  await withSession(async (session) => {
    const answer = session.invoke('print_page');
    let panel;
    await waitFor(
      async () => {
        [panel] = await windowsTitled('Print');
        return Boolean(panel);
      },
      { what: 'the print panel' },
    );
    await pressInWindow(panel, 'Escape');
    assert.deepEqual(await answer, { ok: true, value: null });
    // The host goes on serving commands.
    assert.deepEqual(await session.invoke('set_unsaved', { unsaved: false }), {
      ok: true,
      value: null,
    });
  });
});

test('show_help opens one help window, brings it forward, and opens a new one once closed', async () => {
  await withSession(async (session) => {
    assert.deepEqual(await session.invoke('show_help'), { ok: true, value: null });
    await waitFor(async () => (await windowsTitled('Veradin Help')).length === 1, {
      what: 'the help window',
    });
    assert.deepEqual(await session.invoke('show_help'), { ok: true, value: null });
    assert.equal((await windowsTitled('Veradin Help')).length, 1);

    await pressCloseButton('Veradin Help');
    await waitFor(async () => (await windowsTitled('Veradin Help')).length === 0, {
      what: 'the help window to close',
    });
    assert.equal((await windowsTitled('Veradin')).length, 1); // the main window stays
    assert.deepEqual(await session.invoke('show_help'), { ok: true, value: null });
    await waitFor(async () => (await windowsTitled('Veradin Help')).length === 1, {
      what: 'a new help window',
    });
  });
});

test('dark and light follow set_menu_state in the page, and system restores the start', async () => {
  await withSession(async (session) => {
    const dark = () => session.execute(`return matchMedia('(prefers-color-scheme: dark)').matches`);
    const start = await dark();
    for (const [theme, expected] of [
      ['dark', true],
      ['light', false],
      ['system', start],
      ['dark', true],
      ['sepia', start],
    ]) {
      // Set again on each try: the page reports its own theme once while it boots.
      await waitFor(
        async () => {
          await session.invoke('set_menu_state', menuState({ theme }));
          return (await dark()) === expected;
        },
        { what: `theme ${theme}`, interval: 200 },
      );
    }
  });
});

test('the File menu, opened with its mnemonic, as a user sees it', async () => {
  await waitUntilNoApp();
  const cwd = await mkdtemp(path.join(tmpdir(), 'veradin-menu-'));
  const app = new AppProcess([], { cwd });
  try {
    await app.waitForLine('ACH: frontend ready');
    const main = await mainWindow();
    await waitForPagePixels();
    await pressInWindow(main, 'alt+f');
    await waitFor(async () => (await visibleWindows('--classname', 'veradin')).length > 1, {
      what: 'the File menu to open',
    });
    await mkdirScreenshot('file-menu.png');
    await pressInWindow(main, 'Escape');
    await pressInWindow(main, 'ctrl+q');
    assert.equal((await app.exited).code, 0);
  } finally {
    await app.stop();
  }
});

// The page below the menu bar shows more than one colour: its first frame is on screen.
async function waitForPagePixels() {
  await waitFor(
    async () => {
      const { stdout } = await run('import', [
        '-window',
        'root',
        '-crop',
        '1360x400+0+30',
        '+repage',
        '-format',
        '%[fx:standard_deviation]',
        'info:',
      ]);
      return Number(stdout) > 0;
    },
    { what: 'the page to be drawn', interval: 250 },
  );
}

async function mkdirScreenshot(name) {
  const { mkdir } = await import('node:fs/promises');
  await mkdir(OUTPUT, { recursive: true });
  await screenshot(path.join(OUTPUT, name));
}
