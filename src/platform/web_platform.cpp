// Web facades. The JavaScript halves live in EM_JS blocks next to the C++ that calls them.
//
// The game runs in a worker: what only the page's own thread has (vibration, new tabs,
// reloading, the file system and with it IndexedDB's copy of the save folder, the page's
// messages) runs there (platform/web_page_thread.h). The worker has the navigator's language
// and network state itself.
#include "platform/web_platform.h"

#include "platform/web_page_thread.h"

#include <emscripten.h>
#include <emscripten/threading.h>

#include <atomic>
#include <cctype>
#include <cstdlib>

namespace {

EM_JS(void, JsVibrate, (int ms), {
    if (typeof navigator !== 'undefined' && navigator.vibrate) navigator.vibrate(ms);
});

EM_JS(int, JsOnLine, (), {
    // A browser that does not know says nothing; the game then assumes the network is there.
    return (typeof navigator === 'undefined' || navigator.onLine !== false) ? 1 : 0;
});

EM_JS(char*, JsLanguage, (), {
    var list = (typeof navigator !== 'undefined' && navigator.languages && navigator.languages.length)
                   ? navigator.languages : [ (typeof navigator !== 'undefined' && navigator.language) || 'en' ];
    var code = String(list[0] || 'en');
    var bytes = lengthBytesUTF8(code) + 1;
    var out = _malloc(bytes);
    stringToUTF8(code, out, bytes);
    return out;
});

EM_JS(void, JsOpen, (const char* url), {
    // noopener: the store page gets no handle on the game's tab.
    window.open(UTF8ToString(url), '_blank', 'noopener');
});

// The page shows what the player must know (web/shell.html, Module.onStorage): "none" when the
// browser keeps nothing for this page, "full" when a write did not fit, "ok" after a good write.
// `ready` is a flag in the memory that the game's threads share: set to 1, and the threads that
// wait on it woken, once the read-back has ended either way.
EM_JS(void, JsMount, (const char* path, int* ready), {
    var dir = UTF8ToString(path);
    var done = function() {
        Module['picquizSave'].ready = true;
        Atomics.store(HEAP32, ready >> 2, 1);
        Atomics.notify(HEAP32, ready >> 2);
    };
    var save = Module['picquizSave'] = { dir: dir, ready: false, busy: false, pending: null, synced: 0, failed: 0,
                                         restart: false, lastError: "" };
    var tell = function(state) { if (typeof Module['onStorage'] === 'function') Module['onStorage'](state); };
    try { FS.mkdir(dir); } catch (e) { /* already there after a restart of the game */ }
    var hasStore = false;
    try { hasStore = typeof indexedDB === 'object' && indexedDB !== null; } catch (e) { /* a blocked storage throws */ }
    if (!hasStore) {
        // Without IndexedDB (storage turned off, some private windows) the game still runs, in
        // memory, and the page says that nothing will be kept.
        console.warn('picquiz: the browser has no IndexedDB here; the game runs without saving');
        save.off = true;
        done();
        tell('none');
        return;
    }
    var mount = FS.mount(IDBFS, {}, dir).mount;
    // The folder as it is now, every file copied: taken while the game waits for it, between two
    // of its writes. IndexedDB answers later, and by then the game, on its own thread, may be
    // halfway through its next write; what reaches IndexedDB must be one whole state of the
    // folder, as the game left it after a write, never a mix of two.
    save.capture = function() {
        var taken = null;
        IDBFS.getLocalSet(mount, function(err, local) {
            if (err) throw err;
            var entries = {};
            Object.keys(local.entries).forEach(function(path) {
                var stat = FS.stat(path);
                var entry = { 'timestamp': stat.mtime, 'mode': stat.mode };
                if (FS.isFile(stat.mode)) entry['contents'] = FS.readFile(path);
                entries[path] = entry;
            });
            taken = entries;
        });
        return taken;
    };
    // Writes a captured folder to IndexedDB in the layout IDBFS reads back at the next start, in
    // one transaction: every file put (the folder is a few kilobytes, and two writes within the
    // same millisecond have the same time stamp, so a change cannot be told by its time), and
    // what is gone removed.
    save.store = function(entries, done) {
        IDBFS.getRemoteSet(mount, function(err, remote) {
            if (err) return done(err);
            var put = Object.keys(entries);
            var gone = Object.keys(remote.entries).filter(function(path) { return !entries[path]; });
            if (!put.length && !gone.length) return done(null);
            var failed = false;
            var fail = function(e) { if (!failed) { failed = true; done(e); } };
            try {
                var transaction = remote.db.transaction([IDBFS.DB_STORE_NAME], 'readwrite');
                transaction.onerror = function(e) { fail(transaction.error || e); e.preventDefault(); };
                transaction.onabort = function(e) { fail(transaction.error || e); };
                transaction.oncomplete = function() { if (!failed) done(null); };
                var files = transaction.objectStore(IDBFS.DB_STORE_NAME);
                // Folders before the files inside them; files removed before their folders.
                put.sort().forEach(function(path) { files.put(entries[path], path); });
                gone.sort().reverse().forEach(function(path) { files.delete(path); });
            } catch (e) {
                fail(e);
            }
        });
    };
    // Takes the folder now and writes it out (Module.picquizSave.writeOut: the page's tests call
    // it too, to see what a write-out keeps).
    save.writeOut = function() {
        var taken;
        try {
            taken = save.capture();
        } catch (e) {
            console.error('picquiz: cannot read the save folder to write it out: ' + e);
            return;
        }
        // One write-out at a time, and the newest folder taken meanwhile after it: two at once could
        // finish out of order and leave the older file in IndexedDB.
        if (save.busy) { save.pending = taken; return; }
        save.busy = true;
        var done = function(err) {
            if (err) {
                save.failed++;
                save.lastError = String(err && err.name ? err.name + ': ' + err.message : err);
                // A full storage is the player's to mend, and the page tells them how; anything else
                // is a fault for the console.
                var full = /quota/i.test(save.lastError);
                if (full) console.warn('picquiz: the browser storage is full: ' + save.lastError);
                else console.error('picquiz: cannot write the saved game to the browser storage: ' + save.lastError);
                if (typeof Module['onStorage'] === 'function') Module['onStorage'](full ? 'full' : 'failed');
            } else {
                save.synced++;
                if (save.failed && typeof Module['onStorage'] === 'function') Module['onStorage']('ok');
            }
            if (save.pending) { var next = save.pending; save.pending = null; save.store(next, done); return; }
            save.busy = false;
            if (save.restart) location.reload();
        };
        save.store(taken, done);
    };
    FS.syncfs(true, function(err) {
        if (err) {
            console.warn('picquiz: cannot read the saved game from the browser storage: ' + err);
            save.off = true;
            tell('none');
        }
        done();
    });
});

EM_JS(void, JsSync, (), {
    var save = Module['picquizSave'];
    if (save && !save.off) save.writeOut();
});

EM_JS(void, JsRestartWhenSynced, (), {
    var save = Module['picquizSave'];
    if (save && save.busy && !save.off) save.restart = true;
    else location.reload();
});

}  // namespace

void BrowserVibration::Vibrate(int milliseconds) {
    page_thread::Run([milliseconds] { JsVibrate(milliseconds); });
}

bool BrowserNetwork::Reachable() {
    if (override_ >= 0) return override_ == 1;
    return JsOnLine() != 0;
}

std::string BrowserLanguage::Code() {
    char* raw = JsLanguage();
    std::string tag = raw ? raw : "en";
    std::free(raw);
    // "pt-BR" and "zh_Hant" alike: the game only knows the language, not the region.
    std::string code;
    for (char ch : tag) {
        if (ch == '-' || ch == '_') break;
        code += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    }
    return code.empty() ? "en" : code;
}

void BrowserStoreApp::Open(const std::string& url) {
    page_thread::Run([&url] { JsOpen(url.c_str()); });
}

namespace save_folder {

namespace {
// Set by the page's thread once the read-back has ended; read by any thread without a call to it.
std::atomic<int> readBack{0};
static_assert(sizeof(readBack) == sizeof(int) && std::atomic<int>::is_always_lock_free, "the page's JavaScript sets it as a plain int");
}  // namespace

void Mount(const std::string& path) {
    page_thread::Run([&path] { JsMount(path.c_str(), reinterpret_cast<int*>(&readBack)); });
}
bool Ready() { return readBack.load() != 0; }
void WaitUntilReady() {
    while (readBack.load() == 0) emscripten_futex_wait(&readBack, 0, 1000);
}
// Waited for only while the folder is copied (see JsSync), so that the copy falls between two
// of the store's writes; IndexedDB takes it afterwards, on its own, one write-out at a time.
void Sync() { page_thread::Run([] { JsSync(); }); }
void RestartWhenSynced() { page_thread::Post(JsRestartWhenSynced); }

}  // namespace save_folder
