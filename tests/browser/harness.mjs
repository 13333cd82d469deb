// Loads the page the web view agent builds into headless Chromium and plays
// the native side's part through the library's own one (MraidNativeHost):
// every "mraid://" navigation of the page goes to it, and the statements it
// answers with are evaluated in the page, those of one native action together
// in one evaluation, as the web view evaluates them within one turn.
import { spawn, execFileSync } from 'node:child_process';
import { createInterface } from 'node:readline';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import puppeteer from 'puppeteer-core';

const HERE = path.dirname(new URL(import.meta.url).pathname);

// The browser: BZ_CHROMIUM, else the chromium of the PATH.
function chromiumPath() {
    if (process.env.BZ_CHROMIUM) {
        return process.env.BZ_CHROMIUM;
    }
    for (const name of ['chromium', 'chromium-browser']) {
        try {
            return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
        } catch {
            // not this one
        }
    }
    throw new Error('no chromium on the PATH (scripts/setup installs it); or set BZ_CHROMIUM');
}

function nativeHostPath() {
    const host = process.env.BZ_MRAID_NATIVE_HOST ?? path.join(HERE, '../../build/mraid_native_host');
    if (!fs.existsSync(host)) {
        throw new Error(`no native host at ${host}; build it, or set BZ_MRAID_NATIVE_HOST`);
    }
    return host;
}

export async function launchBrowser() {
    const userDataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'bz-chromium-'));
    const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
        '--disable-background-networking', '--disable-component-update', '--disable-sync',
        `--user-data-dir=${userDataDir}`];
    if (process.getuid?.() === 0) {
        args.push('--no-sandbox');
    }
    const browser = await puppeteer.launch({ executablePath: chromiumPath(), headless: true, args });
    return {
        browser,
        async close() {
            await browser.close();
            fs.rmSync(userDataDir, { recursive: true, force: true });
        },
    };
}

// The library's native side in a process of its own, one request at a time.
class NativeHost {
    constructor() {
        this.process = spawn(nativeHostPath(), [], { stdio: ['pipe', 'pipe', 'inherit'] });
        this.waiting = [];
        this.exited = new Promise((resolve) => this.process.on('exit', (code, signal) => resolve({ code, signal })));
        createInterface({ input: this.process.stdout }).on('line', (line) => this.waiting.shift()?.(JSON.parse(line)));
    }

    request(message) {
        return new Promise((resolve) => {
            this.waiting.push(resolve);
            this.process.stdin.write(JSON.stringify(message) + '\n');
        });
    }

    // Its exit status: a sanitizer's finding or a crash shows here.
    async close() {
        this.process.stdin.end();
        return this.exited;
    }
}

export class AdPage {
    static async open(browser, creative) {
        const ad = new AdPage(browser);
        await ad.load(creative);
        return ad;
    }

    constructor(browser) {
        this.browser = browser;
        this.native = new NativeHost();
        this.folder = fs.mkdtempSync(path.join(os.tmpdir(), 'bz-ad-'));
        this.commands = [];      // every command URL the page sent, in order
        this.hostHeard = [];     // what the host's delegate heard
        this.consoleErrors = [];
        this.pageErrors = [];
        // Nothing the page asks is answered before it has loaded: the
        // answers of its first commands, then the start-up, meet every script
        // of the ad in place.
        this.turns = new Promise((resolve) => { this.pageLoaded = resolve; });
        this.busy = 0;
    }

    // One native exchange after the other, in the order they arose.
    enqueue(work) {
        this.busy += 1;
        this.turns = this.turns.then(work).finally(() => { this.busy -= 1; });
        return this.turns;
    }

    async play(answer) {
        this.hostHeard.push(...answer.host);
        if (answer.statements.length > 0) {
            await this.page.evaluate(answer.statements.join('\n'));
        }
    }

    async load(creative) {
        this.page = await this.browser.newPage();
        this.page.on('pageerror', (error) => this.pageErrors.push(String(error)));
        const session = await this.page.createCDPSession();
        await session.send('Page.enable');
        // The page's own console.error calls; the browser's lines (it may not
        // hand "mraid:" to a program of the system) are not the page's.
        await session.send('Runtime.enable');
        session.on('Runtime.consoleAPICalled', ({ type, args }) => {
            if (type === 'error') {
                this.consoleErrors.push(args.map((arg) => arg.value ?? arg.description).join(' '));
            }
        });
        // A command URL never loads: the native side takes it instead.
        session.on('Page.frameRequestedNavigation', ({ url }) => {
            if (url.startsWith('mraid:')) {
                this.commands.push(url);
                this.enqueue(async () => this.play(await this.native.request({ navigate: url })));
            }
        });

        const loaded = await this.native.request({ load: creative });
        const file = path.join(this.folder, 'ad.html');
        fs.writeFileSync(file, loaded.page);
        await this.page.goto(pathToFileURL(file).href, { waitUntil: 'load' });
        this.pageLoaded();
        // The page has finished loading: the agent's start-up reaches it.
        await this.enqueue(() => this.play(loaded));
        await this.settle();
    }

    // The user touches the ad.
    async tap() {
        await this.enqueue(async () => this.play(await this.native.request({ tap: true })));
    }

    // Runs the ad's own code in the page.
    async run(code) {
        await this.page.evaluate(code);
        await this.settle();
    }

    async read(code) {
        return this.page.evaluate(code);
    }

    // Until the page has sent nothing more and every answer has been played.
    async settle() {
        let seen = -1;
        while (seen !== this.commands.length || this.busy > 0) {
            seen = this.commands.length;
            await this.turns;
            await new Promise((resolve) => setTimeout(resolve, 60));
        }
    }

    // The native side's exit status.
    async close() {
        await this.page?.close();
        fs.rmSync(this.folder, { recursive: true, force: true });
        return this.native.close();
    }
}
