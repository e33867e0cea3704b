// The help page in the real web view, and the help window that F1 opens.

import test from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdir, readFile } from 'node:fs/promises';
import path from 'node:path';
import { promisify } from 'node:util';

import { OUTPUT, pressInWindow, requireCommands } from './app.js';
import { click, freshHome, openHelpPage, shot, welcomeShown, withAppIn } from './fresh-app.js';
import { HELP_SECTIONS } from '../../app/page/model/texts.js';
import { waitFor } from './webdriver.js';

const run = promisify(execFile);

const WEIGHT_AT_TOP = `const top = document.getElementById('help-weight').getBoundingClientRect().top;
  return { hash: location.hash, atTop: Math.abs(top) < 2 };`;

test('the help page lists every section, and the fourth link scrolls to the weight section', async () => {
  await withAppIn(await freshHome(), async (session) => {
    await openHelpPage(session);
    assert.equal(await session.execute('return document.title'), 'Veradin Help');
    const links = await session.execute(
      `return [...document.querySelectorAll('nav a')].map((a) => a.getAttribute('href'))`,
    );
    assert.deepEqual(
      links,
      HELP_SECTIONS.map(({ id }) => `#help-${id}`),
    );
    assert.equal(links[3], '#help-weight');
    assert.deepEqual(await session.execute(WEIGHT_AT_TOP), { hash: '', atTop: false });
    await shot(session, 'help');

    await click(session, 'nav li:nth-child(4) a');
    await waitFor(async () => (await session.execute(WEIGHT_AT_TOP)).atTop, {
      what: 'the weight section at the top of the window',
    });
    assert.equal((await session.execute(WEIGHT_AT_TOP)).hash, '#help-weight');
    await shot(session, 'help-weight');
  });
});

/** The X window whose title is exactly `name` (xdotool's search ignores case). */
async function windowNamed(name) {
  let ids = [];
  try {
    const { stdout } = await run('xdotool', ['search', '--name', `^${name}$`]);
    ids = stdout.split('\n').filter(Boolean);
  } catch {
    return null; // xdotool search exits 1 when nothing matches
  }
  for (const id of ids) {
    const { stdout } = await run('xdotool', ['getwindowname', id]).catch(() => ({ stdout: '' }));
    if (stdout.trim() === name) return id;
  }
  return null;
}

test('F1 opens the help window on the help page', async () => {
  await withAppIn(await freshHome(), async (session) => {
    await requireCommands(session, 'show_help');
    const main = await waitFor(() => windowNamed('Veradin'), { what: 'the main window' });
    await pressInWindow(main, 'F1');
    const help = await waitFor(() => windowNamed('Veradin Help'), { what: 'the help window' });

    // The web view draws into the screen, not into the window's own picture, so the
    // window is cut out of the screen at its place. A blank window compresses to a few
    // hundred bytes; a page of text to tens of thousands.
    const { stdout } = await run('xdotool', ['getwindowgeometry', '--shell', help]);
    const at = Object.fromEntries(
      stdout
        .trim()
        .split('\n')
        .map((line) => line.split('=')),
    );
    await mkdir(OUTPUT, { recursive: true });
    const capture = async (name) => {
      const file = path.join(OUTPUT, name);
      await run('import', [
        '-window',
        'root',
        '-crop',
        `${at.WIDTH}x${at.HEIGHT}+${at.X}+${at.Y}`,
        '+repage',
        file,
      ]);
      return readFile(file);
    };
    const first = await waitFor(
      async () => {
        const png = await capture('help-window.png');
        return png.length > 10000 && png;
      },
      { what: 'the help page in the help window' },
    );

    // Into the help window by keyboard: the fourth contents link, then Enter.
    await run('xdotool', ['windowfocus', '--sync', help]);
    await run('xdotool', ['key', '--delay', '50', 'Tab', 'Tab', 'Tab', 'Tab', 'Return']);
    // The page scrolls smoothly: wait until the picture has changed and then holds still.
    let previous = first;
    await waitFor(
      async () => {
        const now = await capture('help-window-weight.png');
        const settled = !now.equals(first) && now.equals(previous);
        previous = now;
        return settled;
      },
      { what: 'the help window to scroll and settle' },
    );
    assert.ok(await windowNamed('Veradin Help'));
  });
});

test('"Getting started" in the welcome opens the help window and leaves the welcome open', async () => {
  await withAppIn(await freshHome(), async (session) => {
    await requireCommands(session, 'show_help');
    await welcomeShown(session);
    const errorText = `return document.querySelector('.error-bar .error-text')?.textContent ?? ''`;
    const before = await session.execute(errorText);
    await click(session, '[data-key="welcome-help"]');
    await waitFor(() => windowNamed('Veradin Help'), { what: 'the help window' });
    // The action has finished once the busy mark is gone; the welcome is still there.
    await waitFor(
      () =>
        session.execute(`const d = document.querySelector('dialog.welcome-dialog');
      return !!d && !d.hasAttribute('aria-busy');`),
      { what: 'the welcome to be idle again' },
    );
    assert.equal(await session.execute(errorText), before, 'no new failure');
  });
});
