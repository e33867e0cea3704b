// The main page's entry point: the stored theme first, so nothing paints in the wrong
// palette, then the one controller on #app.

import { PageController } from './control/controller.js';
import { initTheme } from './view/theme.js';

initTheme();

const root = globalThis.document?.getElementById('app');

/** The page's controller, or null on a document without #app. */
export const controller = root ? new PageController({ root }) : null;

/** Resolves once the boot sequence has finished (it never fails). */
export const booted = controller ? controller.ready : Promise.resolve();
