package games.flipstick.flipstick;

import org.libsdl.app.SDLActivity;

/**
 * The game's one activity: SDL's activity running libmain.so (the game, src/app/main.cpp).
 * The back key reaches the game as a key press (the game asks SDL to trap it), and the room
 * service address comes as the game's --server argument.
 */
public class FlipstickActivity extends SDLActivity {
    @Override
    protected String[] getLibraries() {
        return new String[] {"c++_shared", "SDL2", "main"};
    }

    /**
     * The game's command line. A QA run may name the room service in the launch intent
     * ({@code adb shell am start -n games.flipstick.flipstick/.FlipstickActivity -e server HOST:PORT});
     * else the build's roomService property applies; else the list in content/config.json.
     */
    @Override
    protected String[] getArguments() {
        String server = getIntent() != null ? getIntent().getStringExtra("server") : null;
        if (server == null || server.isEmpty()) server = BuildConfig.ROOM_SERVICE;
        if (server.isEmpty()) return new String[0];
        return new String[] {"--server", server};
    }
}
