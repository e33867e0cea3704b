// Printing in the end-to-end tests: the window's own print through the system's print dialog
// to a PDF file, and the words of a PDF's pages as poppler reads them.

import { execFile } from 'node:child_process';
import { stat } from 'node:fs/promises';
import path from 'node:path';
import { promisify } from 'node:util';

import { OUTPUT, pressInWindow, visibleWindows } from './app.js';
import { waitFor } from './webdriver.js';

const run = promisify(execFile);

/**
 * Prints the window's page from the menu through the print dialog's "Print to File", which
 * writes output.pdf in the folder the application was started in: `pdf` is that file.
 */
export async function printThroughDialog(session, pdf) {
  const windows = () => visibleWindows('--classname', 'veradin');
  const before = await windows();
  // The menu's print answers once the dialog is done with.
  const printed = session.execute(`window.__veradinEvent('menu', { id: 'print' });`);
  const dialog = await waitFor(async () => (await windows()).find((id) => !before.includes(id)), {
    what: 'the print dialog',
  });
  // The printer list has the focus; its one printer here is "Print to File".
  await pressInWindow(dialog, 'Down');
  await pressInWindow(dialog, 'alt+p');
  await printed;
  await waitFor(
    () =>
      stat(pdf).then(
        (info) => info.size > 0,
        () => false,
      ),
    { what: `${pdf} to be written` },
  );
}

/** The words of each page of `pdf` with their boxes in points, as poppler reads them. */
export async function pdfPages(pdf) {
  const { stdout } = await run('pdftotext', ['-bbox', pdf, '-'], { maxBuffer: 1 << 26 });
  const entities = { '&amp;': '&', '&lt;': '<', '&gt;': '>', '&quot;': '"', '&#39;': "'" };
  return stdout
    .split('<page ')
    .slice(1)
    .map((page) => {
      const [, width, height] = page.match(/^width="([\d.]+)" height="([\d.]+)"/);
      const words = [
        ...page.matchAll(
          /<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)<\/word>/g,
        ),
      ].map(([, x0, y0, x1, y1, text]) => ({
        x0: Number(x0),
        y0: Number(y0),
        x1: Number(x1),
        y1: Number(y1),
        text: text.replace(/&(amp|lt|gt|quot|#39);/g, (entity) => entities[entity]),
      }));
      return { width: Number(width), height: Number(height), words };
    });
}

/** Every word `text` of `pages`, each with the index of its page. */
export const wordsOf = (pages, text) =>
  pages.flatMap((page, index) =>
    page.words.filter((word) => word.text === text).map((word) => ({ ...word, page: index })),
  );

/** The first page of `pdf`, as a picture to look at. */
export const firstPageShot = (pdf, name) =>
  run('pdftoppm', ['-r', '60', '-png', '-f', '1', '-l', '1', pdf, path.join(OUTPUT, name)]);
