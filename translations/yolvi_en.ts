<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ko">
<context>
    <name>AlsongProvider</name>
    <message>
        <source>Alsong 의 답</source>
        <translation>the Alsong answer</translation>
    </message>
</context>
<context>
    <name>Application</name>
    <message>
        <source>음악 플레이어와 통신 중...</source>
        <translation>Talking to the music player...</translation>
    </message>
    <message>
        <source>가사 검색</source>
        <translation>Find Lyrics</translation>
    </message>
    <message>
        <source>가사 검색 닫기</source>
        <translation>Close Lyrics Search</translation>
    </message>
    <message>
        <source>최소화</source>
        <translation>Minimize</translation>
    </message>
    <message>
        <source>Wayland에서는 창을 항상 위에 둘 수 없습니다</source>
        <translation>Wayland does not let a window keep itself above the others</translation>
    </message>
    <message>
        <source>도움말</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>넓게</source>
        <translation>Wider</translation>
    </message>
    <message>
        <source>좁게</source>
        <translation>Narrower</translation>
    </message>
    <message>
        <source>항상 위에</source>
        <translation>Always on Top</translation>
    </message>
    <message>
        <source>환경설정...</source>
        <translation>Preferences...</translation>
    </message>
    <message>
        <source>가사 싱크</source>
        <translation>Lyrics Timing</translation>
    </message>
    <message>
        <source>0.1초 빠르게</source>
        <translation>0.1 s Earlier</translation>
    </message>
    <message>
        <source>0.1초 늦게</source>
        <translation>0.1 s Later</translation>
    </message>
    <message>
        <source>0.5초 빠르게</source>
        <translation>0.5 s Earlier</translation>
    </message>
    <message>
        <source>0.5초 늦게</source>
        <translation>0.5 s Later</translation>
    </message>
    <message>
        <source>원래대로</source>
        <translation>Original Timing</translation>
    </message>
    <message>
        <source>잘못된 가사로 표시</source>
        <translation>Mark Lyrics as Wrong</translation>
    </message>
    <message>
        <source>빠른 공유</source>
        <translation>Quick Share</translation>
    </message>
    <message>
        <source>트위터</source>
        <translation>Twitter</translation>
    </message>
    <message>
        <source>페이스북</source>
        <translation>Facebook</translation>
    </message>
    <message>
        <source>미투데이</source>
        <translation>Me2day</translation>
    </message>
    <message>
        <source>요즘</source>
        <translation>Yozm</translation>
    </message>
    <message>
        <source>로그아웃</source>
        <translation>Log Out</translation>
    </message>
    <message>
        <source>숨기기</source>
        <translation>Hide</translation>
    </message>
    <message>
        <source>종료</source>
        <translation>Quit</translation>
    </message>
    <message>
        <source>저장된 사용자 로그인 정보가 삭제됩니다.</source>
        <translation>The stored logins will be deleted.</translation>
    </message>
    <message>
        <source>확인</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>취소</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>로그아웃 완료</source>
        <translation>Logged Out</translation>
    </message>
    <message>
        <source>로그아웃이 완료되었습니다.
공유를 다시 사용하시려면 로그인 하여 주십시오.</source>
        <translation>You have been logged out.
To share again, please sign in.</translation>
    </message>
    <message>
        <source>보이기</source>
        <translation>Show</translation>
    </message>
    <message>
        <source>잠금 (클릭 통과)</source>
        <translation>Lock (Click Through)</translation>
    </message>
    <message>
        <source>잠그기</source>
        <translation>Lock</translation>
    </message>
    <message>
        <source>마스토돈</source>
        <translation>Mastodon</translation>
    </message>
    <message>
        <source>블루스카이</source>
        <translation>Bluesky</translation>
    </message>
    <message>
        <source>잠긴 창은 모든 클릭을 아래로 통과시킵니다. 이 데스크톱에는 트레이가 없어 메뉴로 풀 수 없습니다.
잠금을 풀려면 yolvi 를 한 번 더 실행하거나 터미널에서 다음을 실행하십시오:
%1</source>
        <translation>A locked window lets every click through to what lies beneath. This desktop has no tray, so the menu cannot unlock it.
To unlock it, start yolvi once more or run in a terminal:
%1</translation>
    </message>
</context>
<context>
    <name>AudioFileTags</name>
    <message>
        <source>%1 은 이 프로그램이 태그를 쓸 수 있는 오디오 파일이 아닙니다</source>
        <translation>%1 is not an audio file this program can tag</translation>
    </message>
    <message>
        <source>%1 을 오디오로 읽을 수 없습니다</source>
        <translation>%1 cannot be read as audio</translation>
    </message>
    <message>
        <source>%1 에는 이 변경을 적용할 수 없습니다</source>
        <translation>%1 does not accept this change</translation>
    </message>
    <message>
        <source>%1 의 태그를 저장할 수 없었습니다</source>
        <translation>the tags of %1 could not be saved</translation>
    </message>
    <message>
        <source>%1 에 쓴 태그를 다시 읽을 수 없습니다</source>
        <translation>the tags written into %1 do not read back</translation>
    </message>
    <message>
        <source>%1 에 쓰기가 중단되었습니다</source>
        <translation>the write into %1 was stopped</translation>
    </message>
    <message>
        <source>저장할 그림이 없습니다</source>
        <translation>no picture to store</translation>
    </message>
    <message>
        <source>그림을 인코딩할 수 없습니다</source>
        <translation>the picture cannot be encoded</translation>
    </message>
</context>
<context>
    <name>BlueskyAccount</name>
    <message>
        <source>핸들이 올바르지 않습니다: %1</source>
        <translation>Not a valid handle: %1</translation>
    </message>
    <message>
        <source>앱 비밀번호가 아닙니다 (xxxx-xxxx-xxxx-xxxx). 계정 비밀번호는 보내지 않습니다.</source>
        <translation>This is not an app password (xxxx-xxxx-xxxx-xxxx). The account password is never sent.</translation>
    </message>
</context>
<context>
    <name>CliText</name>
    <message>
        <source>알 수 없는 옵션입니다: %1</source>
        <translation>Unknown option: %1</translation>
    </message>
    <message>
        <source>옵션 --%1 을 두 번 지정했습니다.</source>
        <translation>Option --%1 was given twice.</translation>
    </message>
    <message>
        <source>옵션 --%1 에 값이 필요합니다.</source>
        <translation>Option --%1 needs a value.</translation>
    </message>
    <message>
        <source>도움말: yolvi-cli --help</source>
        <translation>Help: yolvi-cli --help</translation>
    </message>
    <message>
        <source>도움말: yolvi-cli %1 --help</source>
        <translation>Help: yolvi-cli %1 --help</translation>
    </message>
    <message>
        <source>파일 하나를 지정해 주십시오.</source>
        <translation>Name one file.</translation>
    </message>
    <message>
        <source>--bytes 는 양의 정수여야 합니다.</source>
        <translation>--bytes must be a positive integer.</translation>
    </message>
    <message>
        <source>--options K 가 필요합니다.</source>
        <translation>--options K is needed.</translation>
    </message>
    <message>
        <source>--options 는 0 에서 15 사이의 정수여야 합니다.</source>
        <translation>--options must be an integer from 0 to 15.</translation>
    </message>
    <message>
        <source>TEXT 하나를 지정해 주십시오.</source>
        <translation>Give one TEXT.</translation>
    </message>
    <message>
        <source>알 수 없는 인자입니다: %1</source>
        <translation>Unknown argument: %1</translation>
    </message>
    <message>
        <source>--title, --artist, --candidate-artist 가 필요합니다.</source>
        <translation>--title, --artist and --candidate-artist are needed.</translation>
    </message>
    <message>
        <source>--candidate-name 과 --candidate-album 중 하나만 지정해 주십시오.</source>
        <translation>Give only one of --candidate-name and --candidate-album.</translation>
    </message>
    <message>
        <source>--lrc 와 --json 은 함께 쓸 수 없습니다.</source>
        <translation>--lrc and --json cannot be used together.</translation>
    </message>
    <message>
        <source>--save 는 LRC 형식만 저장합니다: --json 과 함께 쓸 수 없습니다.</source>
        <translation>--save stores the LRC format only: it cannot be used with --json.</translation>
    </message>
    <message>
        <source>--force 는 --save 와 함께만 씁니다.</source>
        <translation>--force goes only with --save.</translation>
    </message>
    <message>
        <source>yolvi-cli: 파일을 열 수 없습니다: %1</source>
        <translation>yolvi-cli: cannot open the file: %1</translation>
    </message>
    <message>
        <source>싱크 가사를 찾을 수 없습니다.</source>
        <translation>No synced lyrics found.</translation>
    </message>
    <message>
        <source>가사가 없는 연주곡입니다.</source>
        <translation>This is an instrumental without lyrics.</translation>
    </message>
    <message>
        <source>LRC 파일을 저장했습니다: %1
</source>
        <translation>Saved the LRC file: %1
</translation>
    </message>
    <message>
        <source>yolvi-cli: LRC 파일이 이미 있습니다 (덮어쓰려면 --force): %1</source>
        <translation>yolvi-cli: the LRC file already exists (--force replaces it): %1</translation>
    </message>
    <message>
        <source>yolvi-cli: LRC 파일을 저장할 수 없습니다: %1: %2</source>
        <translation>yolvi-cli: cannot save the LRC file: %1: %2</translation>
    </message>
    <message>
        <source>lyrics 또는 artwork 를 지정해 주십시오.</source>
        <translation>Give lyrics or artwork.</translation>
    </message>
    <message>
        <source>FILE 하나, 또는 --title 과 --artist 를 지정해 주십시오.</source>
        <translation>Give one FILE, or --title and --artist.</translation>
    </message>
    <message>
        <source>yolvi-cli: 검색할 곡 정보가 없습니다.</source>
        <translation>yolvi-cli: there is nothing to search for.</translation>
    </message>
    <message>
        <source>가사를 찾을 수 없습니다.</source>
        <translation>No lyrics found.</translation>
    </message>
    <message>
        <source>앨범 아트를 찾을 수 없습니다.</source>
        <translation>No artwork found.</translation>
    </message>
    <message>
        <source>yolvi-cli: 저장할 수 없습니다: %1</source>
        <translation>yolvi-cli: cannot save: %1</translation>
    </message>
    <message>
        <source>--clear 에는 FILE 하나만 지정해 주십시오.</source>
        <translation>--clear takes one FILE only.</translation>
    </message>
    <message>
        <source>FILE 과 (선택) TEXTFILE 을 지정해 주십시오.</source>
        <translation>Give FILE and (optionally) TEXTFILE.</translation>
    </message>
    <message>
        <source>yolvi-cli: 가사가 너무 깁니다 (최대 %1).</source>
        <translation>yolvi-cli: the lyrics are too long (at most %1).</translation>
    </message>
    <message>
        <source>yolvi-cli: 가사 파일을 읽을 수 없습니다: %1</source>
        <translation>yolvi-cli: cannot read the lyrics file: %1</translation>
    </message>
    <message>
        <source>yolvi-cli: 가사는 UTF-8 텍스트여야 합니다.</source>
        <translation>yolvi-cli: the lyrics must be UTF-8 text.</translation>
    </message>
    <message>
        <source>yolvi-cli: 가사가 비어 있습니다. 가사를 지우려면 --clear 를 쓰십시오.</source>
        <translation>yolvi-cli: the lyrics are empty. To remove the lyrics, use --clear.</translation>
    </message>
    <message>
        <source>yolvi-cli: 가사를 저장할 수 없습니다: %1</source>
        <translation>yolvi-cli: cannot save the lyrics: %1</translation>
    </message>
    <message>
        <source>FILE 과 IMAGE 를 지정해 주십시오.</source>
        <translation>Give FILE and IMAGE.</translation>
    </message>
    <message>
        <source>yolvi-cli: 그림 파일을 읽을 수 없습니다: %1</source>
        <translation>yolvi-cli: cannot read the picture file: %1</translation>
    </message>
    <message>
        <source>yolvi-cli: 그림 파일이 너무 큽니다 (최대 %1).</source>
        <translation>yolvi-cli: the picture file is too large (at most %1).</translation>
    </message>
    <message>
        <source>yolvi-cli: 그림으로 읽을 수 없는 파일입니다: %1</source>
        <translation>yolvi-cli: the file cannot be read as a picture: %1</translation>
    </message>
    <message>
        <source>yolvi-cli: 오디오 파일을 열 수 없습니다: %1</source>
        <translation>yolvi-cli: cannot open the audio file: %1</translation>
    </message>
    <message>
        <source>yolvi-cli: 앨범 아트를 저장할 수 없습니다: %1</source>
        <translation>yolvi-cli: cannot save the artwork: %1</translation>
    </message>
    <message>
        <source>플레이어: %1
아티스트: %2
제목: %3
앨범: %4
파일: %5
</source>
        <translation>Player: %1
Artist: %2
Title: %3
Album: %4
File: %5
</translation>
    </message>
    <message>
        <source>--format 은 --follow 와 함께만 씁니다.</source>
        <translation>--format goes only with --follow.</translation>
    </message>
    <message>
        <source>--format 은 waybar 또는 plain 입니다: %1</source>
        <translation>--format is waybar or plain: %1</translation>
    </message>
    <message>
        <source>--offset 과 --format 은 함께 쓰지 않습니다.</source>
        <translation>--offset and --format do not go together.</translation>
    </message>
    <message>
        <source>--offset 은 --follow 와 함께만 씁니다.</source>
        <translation>--offset goes only with --follow.</translation>
    </message>
    <message>
        <source>--offset 은 밀리초 단위의 정수입니다: %1</source>
        <translation>--offset is a whole number of milliseconds: %1</translation>
    </message>
    <message>
        <source>플레이어가 실행 중이 아닙니다.</source>
        <translation>The player is not running.</translation>
    </message>
    <message>
        <source>재생 중인 곡이 없습니다.</source>
        <translation>Nothing is playing.</translation>
    </message>
    <message>
        <source>사용법: yolvi-cli fingerprint [--bytes N] FILE

FILE 의 오디오 지문(MD5, 32자리 소문자 16진수)을 N 바이트로 계산합니다 (기본 163840).
MP3 는 첫 오디오 프레임부터, 다른 형식은 처음부터 셉니다. 지문을 만들 수 없으면
아무것도 출력하지 않고 1 로 끝납니다.
</source>
        <translation>Usage: yolvi-cli fingerprint [--bytes N] FILE

Computes the audio fingerprint of FILE (MD5, 32 lowercase hex digits) over N bytes (default 163840).
MP3 counts from the first audio frame, other formats from the start. When no fingerprint can be
made it prints nothing and exits 1.
</translation>
    </message>
    <message>
        <source>사용법: yolvi-cli normalize --options K TEXT

TEXT 의 검색어 형태를 출력합니다. K 는 다음 값의 합입니다:
  1 공백을 + 로, 2 구두점과 feat 제거, 4 괄호 부분과 피처링 꼬리 제거, 8 공백 유지
</source>
        <translation>Usage: yolvi-cli normalize --options K TEXT

Prints the search-term form of TEXT. K is the sum of:
  1 spaces as +, 2 no punctuation and feat, 4 no parenthesized parts and featuring tails, 8 keep spaces
</translation>
    </message>
    <message>
        <source>사용법: yolvi-cli match --title T --artist A [--album B] [--album-artist C]
                     (--candidate-name N | --candidate-album M) --candidate-artist CA

후보가 곡과 얼마나 맞는지 정확도를 출력합니다 (70 이상이면 채택, 0 이면 거부).
</source>
        <translation>Usage: yolvi-cli match --title T --artist A [--album B] [--album-artist C]
                     (--candidate-name N | --candidate-album M) --candidate-artist CA

Prints how well the candidate matches the song (70 or more is accepted, 0 is rejected).
</translation>
    </message>
    <message>
        <source>사용법: yolvi-cli synced FILE [--lrc [--save [--force]] | --json] [--refresh] [--wrong]

FILE 옆의 LRC 파일, 가사 태그, SYLT 프레임, 그다음 Alsong, Gom, LRCLIB 에 싱크 가사를
묻습니다 (서비스들은 동시에). 서비스에서 찾은 가사는 캐시에 남아 다음에는 묻지 않습니다.
--refresh: 캐시를 쓰지 않고 다시 묻고, 찾은 것으로 캐시를 바꿉니다.
--wrong: 찾은 가사를 이 파일에 잘못된 가사로 표시하고, 다음 출처의 가사를 보여 줍니다.
--lrc (기본): [mm:ss.xx]가사 형식 (단어 시간 &lt;mm:ss.xx&gt; 과 같은 시간의 번역 줄 포함),
--json: 제목, 아티스트, 앨범과 줄마다의 시간(초), 단어(words), 번역(translation),
로마자 표기(romanization). FILE 옆의 NAME.&lt;언어&gt;.lrc 는 번역으로 읽습니다.
--save: 출력하는 대신 FILE 옆의 LRC 파일(같은 이름, .lrc)로 저장합니다. 이미 있는 파일은
--force 가 있을 때만 바꿉니다.
</source>
        <translation>Usage: yolvi-cli synced FILE [--lrc [--save [--force]] | --json] [--refresh] [--wrong]

Asks the LRC file beside FILE, the lyrics tag, the SYLT frame, then Alsong, Gom and LRCLIB for
synced lyrics (the services at once). Lyrics found on a service are kept in the cache and not
asked for again.
--refresh: asks again without the cache and keeps what is found in its place.
--wrong: marks the lyrics found as wrong for this file and shows the next source&apos;s.
--lrc (default): the [mm:ss.xx]lyrics format (with word times &lt;mm:ss.xx&gt; and translation lines
at the same time), --json: title, artist, album and each line&apos;s time (s), words, translation and
romanization. NAME.&lt;language&gt;.lrc beside FILE is read as a translation.
--save: instead of printing, saves into the LRC file beside FILE (same name, .lrc). A file that
exists is replaced only with --force.
</translation>
    </message>
    <message>
        <source>yolvi-cli: 잘못된 가사로 표시할 수 없습니다.</source>
        <translation>yolvi-cli: cannot mark the lyrics as wrong.</translation>
    </message>
    <message>
        <source>yolvi-cli: 잘못된 가사로 표시했습니다 (%1).</source>
        <translation>yolvi-cli: marked the lyrics as wrong (%1).</translation>
    </message>
    <message>
        <source>사용법: yolvi-cli write-lyrics FILE [TEXTFILE]
       yolvi-cli write-lyrics --clear FILE

TEXTFILE (없거나 - 이면 표준 입력)의 UTF-8 가사(최대 1 MiB)를 FILE 의 태그에 저장합니다.
비어 있는 입력은 거부합니다. --clear: FILE 의 가사를 지웁니다.
저장은 임시 사본을 거쳐 한 번에 바뀌므로 실패해도 원본은 그대로입니다.
</source>
        <translation>Usage: yolvi-cli write-lyrics FILE [TEXTFILE]
       yolvi-cli write-lyrics --clear FILE

Stores the UTF-8 lyrics (at most 1 MiB) of TEXTFILE (standard input when absent or -) in the tags of FILE.
Empty input is refused. --clear: removes the lyrics of FILE.
The write goes through a temporary copy that replaces the file at once: on a failure the original stays as it was.
</translation>
    </message>
    <message>
        <source>사용법: yolvi-cli write-artwork [--append] FILE IMAGE

IMAGE (JPEG 또는 PNG, 최대 16 MiB)를 FILE 의 첫 앨범 아트로 저장합니다 (--append: 뒤에 추가).
끝이 잘린 JPEG 는 거부합니다.
</source>
        <translation>Usage: yolvi-cli write-artwork [--append] FILE IMAGE

Stores IMAGE (JPEG or PNG, at most 16 MiB) as the first artwork of FILE (--append: adds it after the others).
A JPEG cut short is refused.
</translation>
    </message>
    <message>
        <source>사용법: yolvi-cli now [--follow [--format waybar|plain | --offset MS]]

플레이어(설정 player, 비어 있으면 yolvi-cli players 가 * 로 표시하는 플레이어)의 현재 곡을 출력합니다.
--follow: 싱크 가사의 이전, 현재, 다음 줄을 바뀔 때마다 출력합니다 (Ctrl-C 로 끝).
터미널에서는 단어마다 시간이 있는 줄이 불리는 대로 설정 sungColor 의 색으로 차오릅니다 (설정 wordFill).
--format waybar: 바뀔 때마다 Waybar 의 custom 모듈이 읽는 JSON 한 줄 (text: 현재 줄,
alt 와 class: playing, paused, no-lyrics, tooltip: 아티스트, 제목, 다음 줄).
--format plain: 바뀔 때마다 현재 줄 하나. 읽는 쪽이 파이프를 닫으면 조용히 0 으로 끝납니다.
</source>
        <translation>Usage: yolvi-cli now [--follow [--format waybar|plain | --offset MS]]

Prints the current song of the player (the setting player; when empty, the player yolvi-cli players marks with *).
--follow: prints the previous, current and next lines of the synced lyrics at each change (Ctrl-C ends).
In a terminal a line that times its words fills as it is sung, in the colour of the setting sungColor (the setting wordFill).
--format waybar: at each change one JSON line as Waybar&apos;s custom module reads it (text: the current line,
alt and class: playing, paused, no-lyrics, tooltip: artist, title, next line).
--format plain: at each change the current line alone. When the reader closes the pipe it ends quietly with 0.
</translation>
    </message>
    <message>
        <source>사용법: yolvi-cli players

버스의 MPRIS 플레이어를 한 줄에 하나씩 출력합니다: 따라가는 플레이어 앞에 *, 버스 이름, 상태,
Identity, 웹 브라우저이면 browser. 설정 player 가 비어 있으면 음악 플레이어가 웹 브라우저를,
재생 중인 플레이어가 일시 정지된 플레이어를, 같으면 preferredPlayers 에서 앞선 플레이어가,
그다음 마지막으로 재생을 시작한 플레이어가 이깁니다. ignoredPlayers 의 플레이어는 따라가지
않습니다 (두 설정 모두 쉼표로 나눈 MPRIS 이름).
</source>
        <translation>Usage: yolvi-cli players

Prints the MPRIS players on the bus, one a line: * before the player followed, the bus name, the state,
the Identity, and browser for a web browser. When the setting player is empty, a music player wins over a web
browser, a playing player over a paused one, among equals the one earlier in preferredPlayers,
then the one that started playing last. Players in ignoredPlayers are never followed
(both settings are comma-separated MPRIS names).
</translation>
    </message>
    <message>
        <source>명령을 지정해 주십시오.</source>
        <translation>Give a command.</translation>
    </message>
    <message>
        <source>알 수 없는 명령입니다: %1</source>
        <translation>Unknown command: %1</translation>
    </message>
    <message>
        <source>가사 태그</source>
        <translation>the lyrics tag</translation>
    </message>
    <message>
        <source>LRCLIB 에 보낼 내용 (%1):
</source>
        <translation>What is sent to LRCLIB (%1):
</translation>
    </message>
    <message>
        <source>제목: %1
아티스트: %2
앨범: %3
길이: %4
</source>
        <translation>Title: %1
Artist: %2
Album: %3
Length: %4
</translation>
    </message>
    <message>
        <source>
가사:
%1

싱크 가사:
%2

</source>
        <translation>
Lyrics:
%1

Synced lyrics:
%2

</translation>
    </message>
    <message>
        <source>LRCLIB 에 게시할까요? 게시한 가사는 누구나 보고 쓸 수 있습니다. [y/N] </source>
        <translation>Publish to LRCLIB? Published lyrics can be seen and used by anyone. [y/N] </translation>
    </message>
    <message>
        <source>LRCLIB 에 작업 증명 문제를 요청하는 중...</source>
        <translation>Asking LRCLIB for a proof-of-work challenge...</translation>
    </message>
    <message>
        <source>LRCLIB 에 게시하는 중...</source>
        <translation>Publishing to LRCLIB...</translation>
    </message>
    <message>
        <source>작업 증명을 찾는 중: 해시 %1개</source>
        <translation>Searching for the proof of work: %1 hashes</translation>
    </message>
    <message>
        <source>사용법: yolvi-cli publish [--yes] FILE [LRC]

FILE 의 싱크 가사를 열린 가사 데이터베이스 LRCLIB 에 게시합니다. LRC 가 없으면 FILE 옆의
LRC 파일, 그다음 FILE 의 가사 태그에 있는 LRC 를 씁니다 (서비스에서 찾은 가사는 쓰지 않습니다).
제목, 아티스트, 앨범과 길이는 FILE 의 태그에서 가져옵니다. 보낼 내용(제목, 아티스트, 앨범,
길이, 가사와 싱크 가사)을 보여 주고 표준 입력에서 확인을 받은 뒤에만 게시합니다.
--yes: 확인 없이 게시합니다 (스크립트용).

제목, 아티스트나 길이가 없는 곡, 시간이 없는 가사 줄, 단어별 시간 태그(&lt;mm:ss.xx&gt;)가 남은
가사는 게시하지 않습니다. 게시하기 전에 LRCLIB 이 내는 작업 증명 문제를 모든 코어로 풀며,
진행 상황을 표준 오류에 씁니다. LRCLIB 이 거절하면 그 이유를 표준 오류에 쓰고 1 로 끝납니다.
</source>
        <translation>Usage: yolvi-cli publish [--yes] FILE [LRC]

Publishes the synced lyrics of FILE to the open lyrics database LRCLIB. Without LRC it takes the LRC
file beside FILE, then LRC in the lyrics tag of FILE (never lyrics found on the services).
Title, artist, album and length come from the tags of FILE. It shows what is sent (title, artist, album,
length, lyrics and synced lyrics) and publishes only after a yes on standard input.
--yes: publishes without asking (for scripts).

A song without title, artist or length, lyric lines without a time and lyrics with word time tags
(&lt;mm:ss.xx&gt;) left are not published. Before publishing it solves LRCLIB&apos;s proof-of-work challenge on
every core, its progress on standard error. When LRCLIB refuses, its reason goes to standard error and it exits 1.
</translation>
    </message>
    <message>
        <source>FILE 과 (선택) LRC 를 지정해 주십시오.</source>
        <translation>Give FILE and (optionally) LRC.</translation>
    </message>
    <message>
        <source>파일을 열 수 없습니다: %1</source>
        <translation>Cannot open the file: %1</translation>
    </message>
    <message>
        <source>LRC 파일을 읽을 수 없습니다 (UTF-8, 최대 1 MiB): %1</source>
        <translation>Cannot read the LRC file (UTF-8, at most 1 MiB): %1</translation>
    </message>
    <message>
        <source>게시할 싱크 가사가 없습니다: FILE 옆의 LRC 파일에도 가사 태그에도 없습니다.</source>
        <translation>No synced lyrics to publish: neither an LRC file beside FILE nor the lyrics tag holds any.</translation>
    </message>
    <message>
        <source>LRCLIB 에 게시할 수 없습니다: %1</source>
        <translation>Cannot publish to LRCLIB: %1</translation>
    </message>
    <message>
        <source>게시하지 않았습니다.</source>
        <translation>Not published.</translation>
    </message>
    <message>
        <source>작업 증명: 해시 %1개, %2초</source>
        <translation>Proof of work: %1 hashes, %2 s</translation>
    </message>
    <message>
        <source>LRCLIB 에 게시했습니다.
</source>
        <translation>Published to LRCLIB.
</translation>
    </message>
    <message>
        <source>yolvi-cli: 표준 입력을 읽을 수 없습니다.</source>
        <translation>yolvi-cli: cannot read standard input.</translation>
    </message>
    <message>
        <source>yolvi-cli: 입력이 너무 깁니다 (최대 1 MiB).</source>
        <translation>yolvi-cli: the input is too long (at most 1 MiB).</translation>
    </message>
    <message>
        <source>yolvi-cli: 입력은 UTF-8 텍스트여야 합니다.</source>
        <translation>yolvi-cli: the input must be UTF-8 text.</translation>
    </message>
    <message>
        <source>사용법: yolvi-cli romanize [--language ko|ja|zh] [TEXT...]

TEXT (없거나 - 이면 표준 입력, UTF-8, 최대 1 MiB)의 줄마다 로마자 읽기를 한 줄씩 출력합니다.
한글은 국어의 로마자 표기법으로 소리 나는 대로 (달빛이 dalbichi, 종로 jongno), 가나가 있는
줄은 일본어로 한자를 문맥에 따라 읽어 헵번식으로 (今日は晴れ kyou wa hare), 중국어는 성조
부호가 있는 병음으로 (我爱你 wǒ ài nǐ), 키릴 문자, 그리스 문자 등은 ICU 의 음역으로 씁니다.
라틴 글자, 숫자와 기호는 그대로 둡니다. 읽을 것이 없는 줄은 그대로 출력합니다.

--language: 가사의 언어. 한자만 있는 줄을 ja 는 일본어로, zh 는 중국어로 읽고, ko 는
한자를 그대로 둡니다. 없으면 글의 LRC 머리글 [la:...], 가나가 어디든 있으면 일본어,
설정 romanizationLanguage, 그 밖에는 중국어입니다.

종료 코드: 0 읽기를 출력함, 1 로마자로 옮길 것이 한 줄도 없음 (아무것도 출력하지 않음)
또는 입력을 읽을 수 없음, 2 사용법 오류.
</source>
        <translation>Usage: yolvi-cli romanize [--language ko|ja|zh] [TEXT...]

Prints the Latin reading of each line of TEXT (standard input when absent or -, UTF-8, at most 1 MiB), one line each.
Hangul by the Revised Romanization as it is said (달빛이 dalbichi, 종로 jongno); a line with kana
as Japanese, its kanji read in context, in Hepburn (今日は晴れ kyou wa hare); Chinese as pinyin
with tone marks (我爱你 wǒ ài nǐ); Cyrillic, Greek and other scripts by ICU&apos;s transliteration.
Latin letters, digits and symbols stay as they are. A line with nothing to read is printed as it is.

--language: the language of the lyrics. A line of Chinese characters alone is read as Japanese with ja,
as Chinese with zh, and left as written with ko. Without it: the LRC header [la:...] of the text, Japanese
when kana stand anywhere, the setting romanizationLanguage, else Chinese.

Exit codes: 0 readings printed, 1 not one line to romanize (nothing printed)
or the input cannot be read, 2 usage error.
</translation>
    </message>
    <message>
        <source>--language 는 ko, ja, zh 중 하나입니다: %1</source>
        <translation>--language is one of ko, ja, zh: %1</translation>
    </message>
    <message>
        <source>로마자로 옮길 글자가 없습니다.</source>
        <translation>There is nothing to romanize.</translation>
    </message>
    <message>
        <source>키링을 읽을 수 없습니다 (잠겨 있거나 응답하지 않습니다). 키링을 연 뒤 다시 시도하여 주십시오.</source>
        <translation>Cannot read the keyring (it is locked or does not answer). Open the keyring and try again.</translation>
    </message>
    <message>
        <source>공유할 곡이 없습니다. 파일을 지정하거나 플레이어에서 음악을 재생하여 주십시오.</source>
        <translation>There is no song to share. Name a file or play music in the player.</translation>
    </message>
    <message>
        <source>알 수 없는 네트워크입니다: %1</source>
        <translation>Unknown network: %1</translation>
    </message>
    <message>
        <source>FILE 하나, 또는 --title, --artist, --album 을 지정해 주십시오.</source>
        <translation>Give one FILE, or --title, --artist and --album.</translation>
    </message>
    <message>
        <source>글을 만들 수 없습니다 (곡의 제목, 아티스트, 앨범이 필요합니다).</source>
        <translation>Cannot make the status (the song&apos;s title, artist and album are needed).</translation>
    </message>
    <message>
        <source>%1 에 로그인을 시작할 수 없습니다.</source>
        <translation>Cannot start signing in to %1.</translation>
    </message>
    <message>
        <source>브라우저에서 다음 주소를 열어 로그인하여 주십시오:
%1
</source>
        <translation>Open this address in a browser and sign in:
%1
</translation>
    </message>
    <message>
        <source>로그인을 허락한 뒤 Enter 를 눌러 주십시오.
</source>
        <translation>Press Enter once you have allowed the sign-in.
</translation>
    </message>
    <message>
        <source>로그인 후 브라우저가 이동한 주소를 붙여 넣어 주십시오:
</source>
        <translation>Paste the address the browser went to after signing in:
</translation>
    </message>
    <message>
        <source>주소에 access_token 이 없습니다 (위 주소로 연 로그인 창이 보낸 주소를 붙여 넣어 주십시오).</source>
        <translation>The address holds no access_token (paste the address the sign-in page opened from the address above went to).</translation>
    </message>
    <message>
        <source>화면에 나온 PIN 을 입력하여 주십시오:
</source>
        <translation>Type the PIN the page shows:
</translation>
    </message>
    <message>
        <source>PIN 이 입력되지 않았습니다.</source>
        <translation>No PIN was typed.</translation>
    </message>
    <message>
        <source>%1 에 로그인하지 못했습니다.</source>
        <translation>Could not sign in to %1.</translation>
    </message>
    <message>
        <source>로그인 정보를 저장하지 못했습니다 (키링을 쓸 수 없습니다).</source>
        <translation>Could not store the login (the keyring cannot be used).</translation>
    </message>
    <message>
        <source>%1 에 로그인되었습니다.
</source>
        <translation>Signed in to %1.
</translation>
    </message>
    <message>
        <source>네트워크와 (선택) FILE 을 지정해 주십시오.</source>
        <translation>Give a network and (optionally) FILE.</translation>
    </message>
    <message>
        <source>--text 는 --format, --lyrics 와 함께 쓸 수 없습니다.</source>
        <translation>--text cannot be used with --format or --lyrics.</translation>
    </message>
    <message>
        <source>%1 에 로그인되어 있지 않습니다. 먼저 yolvi-cli login %2 을 실행하여 주십시오.</source>
        <translation>Not signed in to %1. Run yolvi-cli login %2 first.</translation>
    </message>
    <message>
        <source>네트워크는 하나만 지정해 주십시오.</source>
        <translation>Name only one network.</translation>
    </message>
    <message>
        <source>%1 의 로그인 정보를 지우지 못했습니다: 키링을 바꿀 수 없습니다 (잠겨 있거나 응답하지 않습니다).</source>
        <translation>Could not forget the login of %1: the keyring cannot be changed (it is locked or does not answer).</translation>
    </message>
    <message>
        <source>로그아웃이 완료되었습니다.
</source>
        <translation>Logged out.
</translation>
    </message>
    <message>
        <source>--network 가 필요합니다 (twitter, yozm, facebook, me2day, mastodon, bluesky).</source>
        <translation>--network is needed (twitter, yozm, facebook, me2day, mastodon, bluesky).</translation>
    </message>
    <message>
        <source>Mastodon 에 로그인을 시작할 수 없습니다%1</source>
        <translation>Could not start signing in to Mastodon%1</translation>
    </message>
    <message>
        <source>브라우저에서 다음 주소를 열어 로그인하고 허용하여 주십시오:
%1
</source>
        <translation>Open this address in a browser, sign in and allow Yolvi:
%1
</translation>
    </message>
    <message>
        <source>서버가 보여 준 인증 코드를 입력하여 주십시오:
</source>
        <translation>Enter the authorization code the server showed:
</translation>
    </message>
    <message>
        <source>코드가 입력되지 않았습니다.</source>
        <translation>No code was entered.</translation>
    </message>
    <message>
        <source>Mastodon 에 로그인하지 못했습니다%1</source>
        <translation>Could not sign in to Mastodon%1</translation>
    </message>
    <message>
        <source>%1 의 앱 비밀번호를 입력하여 주십시오 (계정 비밀번호가 아니라, Bluesky 설정의 앱 비밀번호에서 만든 xxxx-xxxx-xxxx-xxxx 입니다. 저장되지 않습니다):
</source>
        <translation>Enter the app password of %1 (not the account password: the xxxx-xxxx-xxxx-xxxx one made under App passwords in Bluesky&apos;s settings; it is not stored):
</translation>
    </message>
    <message>
        <source>앱 비밀번호가 입력되지 않았습니다.</source>
        <translation>No app password was entered.</translation>
    </message>
    <message>
        <source>Bluesky 에 로그인하지 못했습니다%1</source>
        <translation>Could not sign in to Bluesky%1</translation>
    </message>
    <message>
        <source>네트워크 하나를 지정해 주십시오 (twitter, yozm, facebook, me2day, mastodon, bluesky).</source>
        <translation>Name one network (twitter, yozm, facebook, me2day, mastodon, bluesky).</translation>
    </message>
    <message>
        <source>--instance 는 mastodon 에만 씁니다.</source>
        <translation>--instance is for mastodon only.</translation>
    </message>
    <message>
        <source>--handle 과 --service 는 bluesky 에만 씁니다.</source>
        <translation>--handle and --service are for bluesky only.</translation>
    </message>
    <message>
        <source>--instance 로 Mastodon 서버의 주소를 지정해 주십시오.</source>
        <translation>Name the Mastodon server&apos;s address with --instance.</translation>
    </message>
    <message>
        <source>--handle 로 Bluesky 핸들을 지정해 주십시오.</source>
        <translation>Name the Bluesky handle with --handle.</translation>
    </message>
    <message>
        <source>, %1바이트</source>
        <translation>, %1 bytes</translation>
    </message>
    <message>
        <source>글이 %1 에서 %2자를 넘습니다 (%3자%4).</source>
        <translation>The status is longer than %1 allows, %2 characters (%3%4).</translation>
    </message>
    <message>
        <source>%1 에 공유하지 못했습니다%2</source>
        <translation>Could not share on %1%2</translation>
    </message>
    <message>
        <source>%1 서버가 로그인을 끝내지 않았습니다%2. 로그인 정보는 지웠습니다; 서버의 설정에서 Yolvi 의 접근을 취소하여 주십시오.</source>
        <translation>The %1 server did not end the login%2. The login is forgotten here; revoke Yolvi&apos;s access in the server&apos;s settings.</translation>
    </message>
    <message>
        <source>사용법: yolvi-cli compose --network twitter|yozm|facebook|me2day|mastodon|bluesky
                       [--format F] [--lyrics TEXT] (FILE | --title T --artist A --album B)

공유할 글을 만들어 출력합니다 (형식에 [youtube] 가 있으면 짧은 주소도 받아 옵니다).
형식: --format, 없으면 설정 shareFormat, 그것도 없으면 기본 형식
&quot;[tag] \&quot;[lyrics]\&quot; [name] - [artist] [youtube]&quot;. 글을 만들 수 없으면 1 로 끝납니다.
</source>
        <translation>Usage: yolvi-cli compose --network twitter|yozm|facebook|me2day|mastodon|bluesky
                       [--format F] [--lyrics TEXT] (FILE | --title T --artist A --album B)

Makes and prints the status to share (with [youtube] in the format it also fetches the short link).
The format: --format, else the setting shareFormat, else the default format
&quot;[tag] \&quot;[lyrics]\&quot; [name] - [artist] [youtube]&quot;. When no status can be made it exits 1.
</translation>
    </message>
    <message>
        <source>사용법: yolvi-cli login twitter|yozm|facebook|me2day
       yolvi-cli login mastodon --instance URL
       yolvi-cli login bluesky --handle H [--service URL]

웹 보기 없이 로그인합니다: 열어야 할 주소를 출력하고, 표준 입력에서 PIN (Twitter, Yozm),
로그인 후 이동한 주소 (Facebook), 허락한 뒤의 Enter (Me2day), 또는 서버가 보여 준 인증
코드 (Mastodon: URL 의 서버에 Yolvi 를 등록하고 PKCE 로 로그인합니다) 를 읽습니다.
Bluesky 는 핸들과 앱 비밀번호 (계정 비밀번호가 아닙니다; 표준 입력에서 읽고 저장하지
않습니다) 로 로그인합니다. --service 가 없으면 설정 services/bluesky (기본 https://bsky.social).
서버 주소는 https 만 받습니다. 로그인 정보는 키링에 저장됩니다.
</source>
        <translation>Usage: yolvi-cli login twitter|yozm|facebook|me2day
       yolvi-cli login mastodon --instance URL
       yolvi-cli login bluesky --handle H [--service URL]

Signs in without a web view: prints the address to open, then reads from standard input the PIN (Twitter, Yozm),
the address the browser went to after signing in (Facebook), an Enter once allowed (Me2day), or the
authorization code the server showed (Mastodon: Yolvi registers on the server of URL and signs in with PKCE).
Bluesky signs in with the handle and an app password (not the account password; read from standard input,
never stored). Without --service, the setting services/bluesky (default https://bsky.social).
Server addresses are taken over https only. The login is stored in the keyring.
</translation>
    </message>
    <message>
        <source>사용법: yolvi-cli share twitter|yozm|facebook|me2day|mastodon|bluesky [--format F]
                     [--lyrics TEXT] [--text STATUS] [FILE]

FILE (없으면 플레이어에서 재생 중인 곡)으로 만든 글, 또는 --text 의 글을 저장된 로그인으로
올립니다. 글의 길이는 네트워크가 세는 대로 셉니다 (Mastodon: 500자, 주소는 23자; Bluesky:
300자와 3000바이트). 로그인되어 있지 않거나 올리지 못하면 네트워크의 답을 출력하고 1 로
끝납니다.
</source>
        <translation>Usage: yolvi-cli share twitter|yozm|facebook|me2day|mastodon|bluesky [--format F]
                     [--lyrics TEXT] [--text STATUS] [FILE]

Posts the status made from FILE (the song the player plays when absent), or the status of --text, with the stored
login. The length is counted as the network counts it (Mastodon: 500 characters, an address as 23; Bluesky:
300 characters and 3000 bytes). When not signed in or the post fails, it prints the network&apos;s answer and exits 1.
</translation>
    </message>
    <message>
        <source>사용법: yolvi-cli logout [twitter|yozm|facebook|me2day|mastodon|bluesky]

저장된 로그인 정보를 지웁니다 (네트워크를 지정하지 않으면 여섯 곳 모두). Mastodon 은 토큰을
서버에서 폐기하고, Bluesky 는 세션을 끝냅니다; 서버가 답하지 않으면 그 답을 출력하고
1 로 끝납니다 (로그인 정보는 지워집니다).
</source>
        <translation>Usage: yolvi-cli logout [twitter|yozm|facebook|me2day|mastodon|bluesky]

Forgets the stored logins (of all six networks when none is named). Mastodon&apos;s token is revoked on its server and
Bluesky&apos;s session ended; when a server does not answer, its answer is printed and it exits 1 (the login is
forgotten all the same).
</translation>
    </message>
    <message>
        <source>yolvi-cli: 실행 중인 Yolvi 창이 없습니다.</source>
        <translation>yolvi-cli: no Yolvi window is running.</translation>
    </message>
    <message>
        <source>yolvi-cli: Yolvi 창이 응답하지 않습니다: %1</source>
        <translation>yolvi-cli: the Yolvi window does not answer: %1</translation>
    </message>
    <message>
        <source>사용법: yolvi-cli lock
       yolvi-cli unlock

lock: 실행 중인 Yolvi 창을 잠급니다. 잠긴 창은 모든 클릭을 아래에 있는 것으로 통과시킵니다.
unlock: 잠금을 풉니다 (트레이가 없는 데스크톱에서 잠긴 창을 푸는 방법입니다).
같은 설정 파일 (YOLVI_CONFIG) 의 창에 적용됩니다.

종료 코드: 0 성공, 1 실행 중인 창이 없거나 응답하지 않음, 2 사용법 오류.
</source>
        <translation>Usage: yolvi-cli lock
       yolvi-cli unlock

lock: locks the running Yolvi window. A locked window lets every click through to what lies beneath.
unlock: unlocks it (the way to unlock a locked window on a desktop without a tray).
Both act on the window of the same settings file (YOLVI_CONFIG).

Exit codes: 0 success, 1 no window is running or it does not answer, 2 usage error.
</translation>
    </message>
    <message>
        <source>사용법: yolvi-cli &lt;명령&gt; [옵션...]

Yolvi의 싱크 가사와 검색을 터미널에서 씁니다. 설정은 데스크톱 프로그램과 같은 파일을
씁니다 (YOLVI_CONFIG 로 다른 파일을 지정할 수 있습니다).

명령:
  fingerprint [--bytes N] FILE     오디오 파일의 지문 (MD5, 32자리 16진수)
  normalize --options K TEXT       검색어 정규화
  match ...                        후보의 정확도 (0 이면 거부)
  synced FILE [--lrc | --json]     싱크 가사 찾기 (--save: FILE 옆의 .lrc 파일로 저장)
  search lyrics|artwork ...        모든 가사 또는 앨범 아트 제공자에서 동시에 검색
  write-lyrics FILE [TEXTFILE]     가사를 파일의 태그에 저장 (없으면 표준 입력)
  write-artwork FILE IMAGE         앨범 아트를 파일의 태그에 저장
  now [--follow [--format F]]      플레이어에서 재생 중인 곡 (--follow: 가사를 따라감)
  players                          버스의 플레이어 목록 (따라가는 플레이어에 *)
  lock, unlock                     실행 중인 창을 잠금 (클릭 통과) 또는 잠금 풀기
  publish FILE [LRC]               싱크 가사를 LRCLIB 에 게시 (보낼 내용을 보여 주고 확인)
  romanize [--language L] [TEXT]   가사 줄의 로마자 읽기 (한국어, 일본어, 중국어, 키릴 문자, ...)
  compose --network N ...          공유할 글 만들기 (twitter, yozm, facebook, me2day, mastodon, bluesky)
  login NETWORK                    공유할 네트워크에 로그인
  share NETWORK [FILE] ...         재생 중인 곡이나 FILE 을 공유
  logout [NETWORK]                 저장된 로그인 정보 지우기

  --help                           이 도움말 (명령 뒤에 쓰면 그 명령의 도움말)
  --version                        버전

종료 코드: 0 성공, 1 찾지 못함 또는 저장이나 게시 실패, 2 사용법 오류.
</source>
        <translation>Usage: yolvi-cli &lt;command&gt; [options...]

Yolvi&apos;s synced lyrics and searches from a terminal. The settings are the same file as the
desktop program&apos;s (YOLVI_CONFIG names another file).

Commands:
  fingerprint [--bytes N] FILE     the audio file&apos;s fingerprint (MD5, 32 hex digits)
  normalize --options K TEXT       normalize a search term
  match ...                        a candidate&apos;s accuracy (0 means rejected)
  synced FILE [--lrc | --json]     find synced lyrics (--save: into the .lrc file beside FILE)
  search lyrics|artwork ...        search every lyrics or artwork provider at once
  write-lyrics FILE [TEXTFILE]     store lyrics in the file&apos;s tags (standard input without TEXTFILE)
  write-artwork FILE IMAGE         store artwork in the file&apos;s tags
  now [--follow [--format F]]      the song the player plays (--follow: follow its lyrics)
  players                          the players on the bus (* before the one followed)
  lock, unlock                     lock the running window (clicks go through) or unlock it
  publish FILE [LRC]               publish synced lyrics to LRCLIB (shows what is sent, then asks)
  romanize [--language L] [TEXT]   the Latin reading of lyric lines (Korean, Japanese, Chinese, Cyrillic, ...)
  compose --network N ...          make the status to share (twitter, yozm, facebook, me2day, mastodon, bluesky)
  login NETWORK                    sign in to a network to share on
  share NETWORK [FILE] ...         share the playing song or FILE
  logout [NETWORK]                 forget the stored logins

  --help                           this help (after a command: that command&apos;s help)
  --version                        the version

Exit codes: 0 success, 1 nothing found or a save or publish failed, 2 usage error.
</translation>
    </message>
    <message>
        <source>채택</source>
        <translation>accepted</translation>
    </message>
    <message>
        <source>정확도 %1</source>
        <translation>accuracy %1</translation>
    </message>
    <message>
        <source>거부</source>
        <translation>rejected</translation>
    </message>
    <message>
        <source>실패</source>
        <translation>failed</translation>
    </message>
    <message>
        <source>사용법: yolvi-cli search lyrics|artwork (FILE | --title T --artist A [--album B]
                     [--album-artist C]) [--json] [--save PATH] [--verbose]

모든 제공자에서 동시에 검색하고 후보를 정확도 순으로 출력합니다
(출처, 정확도, 제목, 아티스트, 앨범; 가사는 가장 좋은 후보의 가사도).
--json: 후보마다 모든 필드. --save PATH: 가장 좋은 가사나 앨범 아트를 PATH 에 저장
(앨범 아트는 받은 그대로). --verbose: 제공자마다 한 줄을 표준 오류에 (이름, 채택 / 거부 /
실패, 이유).
</source>
        <translation>Usage: yolvi-cli search lyrics|artwork (FILE | --title T --artist A [--album B]
                     [--album-artist C]) [--json] [--save PATH] [--verbose]

Searches every provider at once and prints the candidates, best first
(source, accuracy, title, artist, album; for lyrics, also the best candidate&apos;s lyrics).
--json: every field of each candidate. --save PATH: saves the best lyrics or artwork to PATH
(artwork as fetched). --verbose: one line per provider on standard error (name, accepted /
rejected / failed, reason).
</translation>
    </message>
</context>
<context>
    <name>GomProvider</name>
    <message>
        <source>Gom 의 답</source>
        <translation>the Gom answer</translation>
    </message>
</context>
<context>
    <name>Http</name>
    <message>
        <source>시간 초과</source>
        <translation>timeout</translation>
    </message>
    <message>
        <source>취소됨</source>
        <translation>cancelled</translation>
    </message>
    <message>
        <source>연결 거부</source>
        <translation>refused</translation>
    </message>
    <message>
        <source>너무 큼</source>
        <translation>too large</translation>
    </message>
    <message>
        <source>잘못된 주소</source>
        <translation>bad url</translation>
    </message>
    <message>
        <source>잘못된 요청 방식</source>
        <translation>bad method</translation>
    </message>
    <message>
        <source>잘못된 헤더</source>
        <translation>bad header</translation>
    </message>
    <message>
        <source>메모리 부족</source>
        <translation>out of memory</translation>
    </message>
    <message>
        <source>전송을 시작할 수 없음</source>
        <translation>cannot create a transfer</translation>
    </message>
    <message>
        <source>libcurl 을 불러올 수 없음</source>
        <translation>libcurl cannot be loaded</translation>
    </message>
    <message>
        <source>다른 곳으로 보내는 응답을 따르지 않음</source>
        <translation>redirect refused</translation>
    </message>
    <message>
        <source>다른 곳으로 보내는 응답이 너무 많음</source>
        <translation>too many redirects</translation>
    </message>
</context>
<context>
    <name>LocalSyncedLyrics</name>
    <message>
        <source>%1 의 가사 태그</source>
        <translation>the lyrics tag of %1</translation>
    </message>
    <message>
        <source>%1 의 SYLT 프레임</source>
        <translation>the SYLT frame of %1</translation>
    </message>
    <message>
        <source>플레이어가 주는 가사</source>
        <translation>the lyrics the player gives</translation>
    </message>
</context>
<context>
    <name>LrcParser</name>
    <message>
        <source>LRC 파일 %1 은 일반 파일이 아니어서 읽지 않았습니다</source>
        <translation>LRC file %1 is not a regular file and was not read</translation>
    </message>
    <message>
        <source>LRC 텍스트</source>
        <translation>LRC text</translation>
    </message>
    <message>
        <source>LRC 가사가 UTF-8 텍스트가 아니어서 쓰지 않았습니다 (쓰려면 파일을 UTF-8 로 저장해 주십시오): %1</source>
        <translation>LRC lyrics in %1 are not UTF-8 text and were not used; save the file as UTF-8 to use it</translation>
    </message>
</context>
<context>
    <name>LrclibProvider</name>
    <message>
        <source>길이와 이름이 충분히 가까운 기록이 없습니다 (%1 개 살펴봄)</source>
        <translation>no record close enough in length and names (%1 looked at)</translation>
    </message>
    <message>
        <source>LRCLIB 의 답</source>
        <translation>the LRCLIB answer</translation>
    </message>
    <message>
        <source>이 곡의 기록이 모두 잘못된 가사로 표시되었습니다</source>
        <translation>every record of the track was marked wrong</translation>
    </message>
</context>
<context>
    <name>LrclibPublisher</name>
    <message>
        <source>LRCLIB 에 연결할 수 없습니다.</source>
        <translation>Cannot connect to LRCLIB.</translation>
    </message>
    <message>
        <source>LRCLIB 이 응답하지 않습니다.</source>
        <translation>LRCLIB does not answer.</translation>
    </message>
    <message>
        <source>취소했습니다.</source>
        <translation>Cancelled.</translation>
    </message>
    <message>
        <source>LRCLIB 과 통신할 수 없습니다: %1</source>
        <translation>Cannot talk to LRCLIB: %1</translation>
    </message>
    <message>
        <source>곡 제목이 없습니다.</source>
        <translation>The song has no title.</translation>
    </message>
    <message>
        <source>아티스트가 없습니다.</source>
        <translation>The song has no artist.</translation>
    </message>
    <message>
        <source>곡의 길이를 알 수 없습니다.</source>
        <translation>The song&apos;s length is not known.</translation>
    </message>
    <message>
        <source>가사에 단어별 시간 태그(&lt;mm:ss.xx&gt;)가 남아 있습니다: %1</source>
        <translation>The lyrics still hold word time tags (&lt;mm:ss.xx&gt;): %1</translation>
    </message>
    <message>
        <source>시간이 없는 가사 줄이 있습니다: %1</source>
        <translation>A lyric line has no time: %1</translation>
    </message>
    <message>
        <source>시간이 잘못된 가사 줄이 있습니다: %1</source>
        <translation>A lyric line has a wrong time: %1</translation>
    </message>
    <message>
        <source>시간이 붙은 가사 줄이 없습니다.</source>
        <translation>No lyric line has a time.</translation>
    </message>
    <message>
        <source>LRCLIB 이 HTTP %1 로 답했습니다.</source>
        <translation>LRCLIB answered with HTTP %1.</translation>
    </message>
    <message>
        <source>설정 services/lrclib 이 올바른 주소가 아닙니다.</source>
        <translation>The setting services/lrclib is not a valid address.</translation>
    </message>
    <message>
        <source>LRCLIB 의 작업 증명 문제를 읽을 수 없습니다.</source>
        <translation>Cannot read LRCLIB&apos;s proof-of-work challenge.</translation>
    </message>
    <message>
        <source>LRCLIB 의 작업 증명 문제가 너무 어렵습니다.</source>
        <translation>LRCLIB&apos;s proof-of-work challenge is too hard.</translation>
    </message>
    <message>
        <source>제한 시간 안에 작업 증명을 찾지 못했습니다.</source>
        <translation>No proof of work was found within the time limit.</translation>
    </message>
    <message>
        <source>작업 증명을 찾지 못했습니다.</source>
        <translation>No proof of work was found.</translation>
    </message>
</context>
<context>
    <name>LyricsLinesModel</name>
    <message>
        <source>저장된 가사가 없습니다.</source>
        <translation>No lyrics stored.</translation>
    </message>
</context>
<context>
    <name>LyricsTimingView</name>
    <message>
        <source>찍기 (Space)</source>
        <translation>Stamp (Space)</translation>
    </message>
    <message>
        <source>되돌리기 (⌫)</source>
        <translation>Take back (⌫)</translation>
    </message>
    <message>
        <source>0.1초 당기기 (←)</source>
        <translation>0.1 s earlier (←)</translation>
    </message>
    <message>
        <source>0.1초 늦추기 (→)</source>
        <translation>0.1 s later (→)</translation>
    </message>
    <message>
        <source>재생 (P)</source>
        <translation>Play (P)</translation>
    </message>
    <message>
        <source>일시정지 (P)</source>
        <translation>Pause (P)</translation>
    </message>
    <message>
        <source>5초 되감기 (R)</source>
        <translation>Back 5 s (R)</translation>
    </message>
    <message>
        <source>저장...</source>
        <translation>Save...</translation>
    </message>
    <message>
        <source>LRCLIB에 올리기...</source>
        <translation>Publish to LRCLIB...</translation>
    </message>
    <message>
        <source>줄이 시작할 때 Space를 누르십시오. 찍은 시간에서 %1초(반응 시간)를 뺍니다.</source>
        <translation>Press Space as each line starts. %1 s (the reaction time) is taken off every stamp.</translation>
    </message>
</context>
<context>
    <name>MastodonAccount</name>
    <message>
        <source>Mastodon 서버의 주소가 정해지지 않았습니다.</source>
        <translation>No Mastodon server address has been given.</translation>
    </message>
    <message>
        <source>이 로그인의 인증 코드가 아닙니다.</source>
        <translation>This is not an authorization code of this sign-in.</translation>
    </message>
</context>
<context>
    <name>MecabTagger</name>
    <message>
        <source>일본어 읽기를 쓸 수 없습니다: MeCab 이 사전을 불러오지 못했습니다: %1</source>
        <translation>Japanese readings unavailable: MeCab could not load its dictionary: %1</translation>
    </message>
</context>
<context>
    <name>MprisTrack</name>
    <message>
        <source>가사를 저장할 수 없습니다: %1</source>
        <translation>Could not store lyrics: %1</translation>
    </message>
    <message>
        <source>앨범 아트를 저장할 수 없습니다: %1</source>
        <translation>Could not store artwork: %1</translation>
    </message>
</context>
<context>
    <name>NowPlayingFollower</name>
    <message>
        <source>음악 플레이어를 실행하여 주십시오</source>
        <translation>Please start a music player</translation>
    </message>
    <message>
        <source>음악 플레이어에서 음악을 재생하여 주십시오</source>
        <translation>Please play music in the music player</translation>
    </message>
    <message>
        <source>불러오는 중...</source>
        <translation>Loading...</translation>
    </message>
    <message>
        <source>싱크 가사를 찾을 수 없습니다.</source>
        <translation>No synced lyrics found.</translation>
    </message>
    <message>
        <source>인터넷이 연결되어 있지 않습니다</source>
        <translation>Not connected to the internet</translation>
    </message>
    <message>
        <source>잠시 후 다시 연결을 시도합니다</source>
        <translation>Trying again in a moment</translation>
    </message>
    <message>
        <source>가사가 없는 연주곡입니다.</source>
        <translation>This is an instrumental without lyrics.</translation>
    </message>
</context>
<context>
    <name>NowPlayingView</name>
    <message>
        <source>가사 검색</source>
        <translation>Find Lyrics</translation>
    </message>
</context>
<context>
    <name>PanelWidgets</name>
    <message>
        <source>닫기</source>
        <translation>Close</translation>
    </message>
</context>
<context>
    <name>PreferencesWindow</name>
    <message>
        <source>환경설정</source>
        <translation>Preferences</translation>
    </message>
    <message>
        <source>배경 투명도</source>
        <translation>Background opacity</translation>
    </message>
    <message>
        <source>투명</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>불투명</source>
        <translation>Opaque</translation>
    </message>
    <message>
        <source>공유 형식</source>
        <translation>Share format</translation>
    </message>
    <message>
        <source>기본값</source>
        <translation>Default</translation>
    </message>
    <message>
        <source>[name] 제목, [artist] 가수, [album] 앨범, [lyrics] 가사, [tag] 태그, [youtube] 동영상 링크</source>
        <translation>[name] title, [artist] artist, [album] album, [lyrics] lyrics, [tag] tag, [youtube] video link</translation>
    </message>
    <message>
        <source>로그인 시 자동 실행</source>
        <translation>Start at login</translation>
    </message>
    <message>
        <source>선호하는 플레이어</source>
        <translation>Preferred players</translation>
    </message>
    <message>
        <source>무시할 플레이어</source>
        <translation>Ignored players</translation>
    </message>
    <message>
        <source>부르는 만큼 단어별로 채우기</source>
        <translation>Fill the line word by word as it is sung</translation>
    </message>
    <message>
        <source>번역 보기</source>
        <translation>Show the translation</translation>
    </message>
    <message>
        <source>로마자 읽기 보기</source>
        <translation>Show the Latin reading</translation>
    </message>
    <message>
        <source>번역 대신 로마자 읽기</source>
        <translation>The reading instead of the translation</translation>
    </message>
    <message>
        <source>글자 테두리</source>
        <translation>Outline the letters</translation>
    </message>
    <message>
        <source>글꼴</source>
        <translation>Font</translation>
    </message>
    <message>
        <source>글자 크기</source>
        <translation>Text size</translation>
    </message>
    <message>
        <source>글자</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>부른 부분</source>
        <translation>Sung part</translation>
    </message>
    <message>
        <source>배경</source>
        <translation>Background</translation>
    </message>
    <message>
        <source>가사</source>
        <translation>Lyrics</translation>
    </message>
    <message>
        <source>색</source>
        <translation>Colours</translation>
    </message>
    <message>
        <source> 초</source>
        <translation> s</translation>
    </message>
    <message>
        <source>싱크 맞추기 반응 시간</source>
        <translation>Timing reaction allowance</translation>
    </message>
    <message>
        <source>가사의 싱크를 직접 맞출 때 찍은 시간마다 빼는 시간</source>
        <translation>Taken off every stamp when you time lyrics by hand</translation>
    </message>
    <message>
        <source>재생 중이 아니거나 가사가 없으면 창 숨기기</source>
        <translation>Hide the window while nothing plays or the track has no lyrics</translation>
    </message>
</context>
<context>
    <name>Provider</name>
    <message>
        <source>검증에서 거부됨</source>
        <translation>rejected by validation</translation>
    </message>
    <message>
        <source>«%1», 아티스트 «%2», 정확도 %3, %4 필요</source>
        <translation>«%1» by «%2», accuracy %3, %4 needed</translation>
    </message>
</context>
<context>
    <name>ProviderRequests</name>
    <message>
        <source>표지 %1 뒤에 아무것도 없습니다</source>
        <translation>nothing after the marker %1</translation>
    </message>
    <message>
        <source>HTTP 상태 %1</source>
        <translation>HTTP status %1</translation>
    </message>
    <message>
        <source>취소됨</source>
        <translation>cancelled</translation>
    </message>
    <message>
        <source>(주소)</source>
        <translation>(address)</translation>
    </message>
    <message>
        <source>답이 없습니다: %1</source>
        <translation>no answer: %1</translation>
    </message>
    <message>
        <source>전송 오류</source>
        <translation>transport error</translation>
    </message>
    <message>
        <source>답에 표지 %1 이 없습니다</source>
        <translation>answer lacks the marker %1</translation>
    </message>
    <message>
        <source>검색 결과가 없습니다</source>
        <translation>no search results</translation>
    </message>
    <message>
        <source>답이 UTF-8 이 아닙니다</source>
        <translation>answer is not UTF-8</translation>
    </message>
    <message>
        <source>오디오 파일이 없습니다</source>
        <translation>no audio file</translation>
    </message>
    <message>
        <source>%1 종류의 파일이 아닙니다</source>
        <translation>not a file of the kinds %1</translation>
    </message>
    <message>
        <source>파일의 지문이 없습니다</source>
        <translation>no fingerprint of the file</translation>
    </message>
</context>
<context>
    <name>SafeFileReplace</name>
    <message>
        <source>%1 을 쓸 공간이 장치에 남아 있지 않습니다</source>
        <translation>no space left on the device for %1</translation>
    </message>
    <message>
        <source>링크 %1 이 가리키는 파일이 없습니다</source>
        <translation>the link %1 points to no file</translation>
    </message>
    <message>
        <source>%1 의 폴더를 열 수 없습니다</source>
        <translation>cannot open the folder of %1</translation>
    </message>
    <message>
        <source>%1 에는 예전 내용이 남게 될 다른 이름(하드 링크)이 있어 그대로 두었습니다</source>
        <translation>%1 has other names (hard links) that would keep the old contents; it is left as it is</translation>
    </message>
    <message>
        <source>%1 을 읽을 수 없습니다</source>
        <translation>cannot read %1</translation>
    </message>
    <message>
        <source>%1 은 일반 파일이 아닙니다</source>
        <translation>%1 is not a regular file</translation>
    </message>
    <message>
        <source>이 사용자는 %1 에 쓸 수 없습니다 (권한 없음)</source>
        <translation>this user may not write %1 (permission denied)</translation>
    </message>
    <message>
        <source>%1 을 열 수 없습니다</source>
        <translation>cannot open %1</translation>
    </message>
    <message>
        <source>%1 을 잠글 수 없습니다</source>
        <translation>cannot lock %1</translation>
    </message>
    <message>
        <source>다른 프로그램이 %1 을 계속 바꾸고 있습니다</source>
        <translation>%1 keeps being replaced by another program</translation>
    </message>
    <message>
        <source>이 사용자는 %1 의 폴더에 파일을 만들 수 없습니다 (권한 없음)</source>
        <translation>this user may not create files in the folder of %1 (permission denied)</translation>
    </message>
    <message>
        <source>%1 옆에 임시 파일을 만들 수 없습니다</source>
        <translation>cannot create a temporary file next to %1</translation>
    </message>
    <message>
        <source>%1 의 사본을 읽을 수 없습니다</source>
        <translation>cannot read the copy of %1</translation>
    </message>
    <message>
        <source>%1 의 소유자나 그룹을 이 사용자가 새 파일에 줄 수 없어 그대로 두었습니다</source>
        <translation>%1 belongs to an owner or group that this user cannot give a new file, so it is left as it is</translation>
    </message>
    <message>
        <source>%1 을 복사할 수 없습니다</source>
        <translation>cannot copy %1</translation>
    </message>
    <message>
        <source>%1 에 쓸 내용이 없습니다</source>
        <translation>nothing to write into %1</translation>
    </message>
    <message>
        <source>%1 의 사본을 디스크에 기록할 수 없습니다</source>
        <translation>cannot flush the copy of %1</translation>
    </message>
    <message>
        <source>%1 의 사본에 권한을 설정할 수 없습니다</source>
        <translation>cannot set the mode of the copy of %1</translation>
    </message>
    <message>
        <source>%1 의 확장 속성을 읽을 수 없습니다</source>
        <translation>cannot read the extended attributes of %1</translation>
    </message>
    <message>
        <source>%2 의 확장 속성 %1 을 유지할 수 없어 그대로 두었습니다</source>
        <translation>the extended attribute %1 of %2 cannot be kept, so it is left as it is</translation>
    </message>
    <message>
        <source>%1 이 쓰는 도중에 삭제되었습니다. 되살리지 않습니다</source>
        <translation>%1 was removed while it was being written; it is not brought back</translation>
    </message>
    <message>
        <source>%1 을 쓰는 도중에 다른 프로그램이 바꾸었습니다. 그 프로그램이 남긴 대로 둡니다</source>
        <translation>%1 was changed by another program while it was being written; it is left as that program left it</translation>
    </message>
    <message>
        <source>%1 의 사본을 제자리에 둘 수 없습니다</source>
        <translation>cannot put the copy of %1 in place</translation>
    </message>
    <message>
        <source>%1 을 바꿀 수 없습니다</source>
        <translation>cannot replace %1</translation>
    </message>
    <message>
        <source>%1. 그 파일을 제자리로 되돌리지도 못했습니다</source>
        <translation>%1, and its file could not be put back</translation>
    </message>
</context>
<context>
    <name>ScriptTransliterator</name>
    <message>
        <source>음역기 %1 을 쓸 수 없습니다: %2</source>
        <translation>Transliterator %1 unavailable: %2</translation>
    </message>
</context>
<context>
    <name>SearchJob</name>
    <message>
        <source>제공자 %1</source>
        <translation>provider %1</translation>
    </message>
    <message>
        <source>제공자 없음</source>
        <translation>no provider</translation>
    </message>
    <message>
        <source>빈 답</source>
        <translation>empty answer</translation>
    </message>
    <message>
        <source>찾은 것 없음</source>
        <translation>nothing found</translation>
    </message>
    <message>
        <source>오류: %1</source>
        <translation>fault: %1</translation>
    </message>
    <message>
        <source>알 수 없는 종류의 오류</source>
        <translation>fault of an unknown kind</translation>
    </message>
    <message>
        <source>검색: %1 에서 찾지 못했습니다: %2</source>
        <translation>search: %1 gave nothing: %2</translation>
    </message>
</context>
<context>
    <name>SearchPanel</name>
    <message>
        <source>앨범 사진 저장 실패</source>
        <translation>Could not save the cover</translation>
    </message>
    <message>
        <source>가사 저장 실패</source>
        <translation>Could not save the lyrics</translation>
    </message>
    <message>
        <source>다시 시도하여 주십시오.</source>
        <translation>Please try again.</translation>
    </message>
    <message>
        <source>확인</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>검색 중...</source>
        <translation>Searching...</translation>
    </message>
    <message>
        <source>알 수 없음</source>
        <translation>Unknown</translation>
    </message>
    <message>
        <source>확대</source>
        <translation>Enlarge</translation>
    </message>
    <message>
        <source>저장</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>편집</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source>싱크 맞추기</source>
        <translation>Time lines</translation>
    </message>
    <message>
        <source>LRC로 저장</source>
        <translation>Save as LRC</translation>
    </message>
    <message>
        <source>이 가사는 편집기에서 열 수 없습니다.</source>
        <translation>These lyrics cannot be opened in the editor.</translation>
    </message>
    <message>
        <source>한 줄이 %1자로, 편집기가 여는 한 줄의 최대 길이(%2자)보다 깁니다.</source>
        <translation>A line of %1 characters is longer than the longest line the editor opens (%2 characters).</translation>
    </message>
    <message>
        <source>가사가 1 MiB보다 큽니다.</source>
        <translation>The lyrics are larger than 1 MiB.</translation>
    </message>
</context>
<context>
    <name>Settings</name>
    <message>
        <source>설정 파일 %1 은 일반 파일이 아니어서 읽지도 바꾸지도 않습니다</source>
        <translation>the settings file %1 is not a regular file; it is neither read nor replaced</translation>
    </message>
    <message>
        <source>설정 파일 %1 을 읽을 수 없습니다: %2</source>
        <translation>the settings file %1 cannot be read: %2</translation>
    </message>
    <message>
        <source>설정 파일 %1 을 만들 수 없습니다: %2 은 폴더가 아닙니다</source>
        <translation>the settings file %1 cannot be made: %2 is not a folder</translation>
    </message>
    <message>
        <source>설정 파일 %1 이 없고, 그 폴더 %2 은 다른 사용자의 것이어서 거기에 만들지 않습니다</source>
        <translation>the settings file %1 does not exist, and its folder %2 belongs to another user; it is not made there</translation>
    </message>
    <message>
        <source>설정 파일 %1 이 프로그램 실행 중에 지워졌습니다; 그 설정만 담긴 파일이 원래 파일의 자리를 차지하지 않도록, 지금부터 바꾼 설정은 저장하지 않습니다</source>
        <translation>the settings file %1 was removed while the program ran; the settings changed from now on are not saved, so that a file with only them does not take its place</translation>
    </message>
    <message>
        <source>설정 파일 %1 이 일반 파일이 아닌 것으로 바뀌었습니다; 지금부터 바꾼 설정은 저장하지 않습니다</source>
        <translation>the settings file %1 was replaced by something that is not a regular file; the settings changed from now on are not saved</translation>
    </message>
    <message>
        <source>설정을 %1 에 저장할 수 없습니다 (%2); 지금 바꾼 것은 프로그램이 끝나면 사라집니다</source>
        <translation>the settings cannot be saved in %1 (%2); what is changed now is lost when the program ends</translation>
    </message>
    <message>
        <source>쓸 수 없는 파일입니다</source>
        <translation>it cannot be written</translation>
    </message>
    <message>
        <source>설정 파일이 아닙니다</source>
        <translation>it is not a settings file</translation>
    </message>
    <message>
        <source>설정 %1 은 http 나 https 주소가 아니어서 그 서비스에는 묻지 않습니다.</source>
        <translation>The setting %1 is not an http or https address; that service is not asked.</translation>
    </message>
</context>
<context>
    <name>SharePanel</name>
    <message>
        <source>로그인 페이지를 불러오지 못했습니다. 잠시 후 다시 시도하여 주십시오.</source>
        <translation>Could not load the sign-in page. Please try again in a moment.</translation>
    </message>
    <message>
        <source>키링을 읽을 수 없습니다 (잠겨 있거나 응답하지 않습니다). 키링을 연 뒤 다시 시도하여 주십시오.</source>
        <translation>Cannot read the keyring (it is locked or does not answer). Open the keyring and try again.</translation>
    </message>
    <message>
        <source>로그인하지 못했습니다. 다시 시도하여 주십시오.</source>
        <translation>Could not sign in. Please try again.</translation>
    </message>
    <message>
        <source>로그아웃 실패</source>
        <translation>Logout Failed</translation>
    </message>
    <message>
        <source>키링을 바꿀 수 없어 저장된 로그인 정보를 지우지 못했습니다.
키링을 연 뒤 다시 시도하여 주십시오.</source>
        <translation>The keyring cannot be changed, so the stored logins were not deleted.
Open the keyring and try again.</translation>
    </message>
    <message>
        <source>%1에 공유</source>
        <translation>Share on %1</translation>
    </message>
    <message>
        <source>로그아웃...</source>
        <translation>Log Out...</translation>
    </message>
    <message>
        <source>빠른 공유</source>
        <translation>Quick Share</translation>
    </message>
    <message>
        <source>공유...</source>
        <translation>Share...</translation>
    </message>
    <message>
        <source>로그아웃</source>
        <translation>Log Out</translation>
    </message>
    <message>
        <source>저장된 사용자 로그인 정보가 삭제됩니다.</source>
        <translation>The stored logins will be deleted.</translation>
    </message>
    <message>
        <source>확인</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>취소</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>로그아웃 완료</source>
        <translation>Logged Out</translation>
    </message>
    <message>
        <source>로그아웃이 완료되었습니다.
공유를 다시 사용하시려면 로그인 하여 주십시오.</source>
        <translation>You have been logged out.
To share again, please sign in.</translation>
    </message>
    <message>
        <source>로그인 실패</source>
        <translation>Sign-in Failed</translation>
    </message>
    <message>
        <source>보내기</source>
        <translation>Post</translation>
    </message>
    <message>
        <source>공유 실패</source>
        <translation>Share Failed</translation>
    </message>
    <message>
        <source>재시도하시거나 로그아웃 후 다시 시도하여 주십시오.
로그아웃 시 저장된 사용자 로그인 정보가 삭제됩니다.</source>
        <translation>Retry, or log out and try again.
Logging out deletes the stored login.</translation>
    </message>
    <message>
        <source>재시도</source>
        <translation>Retry</translation>
    </message>
    <message>
        <source>다시 시도하여 주십시오.</source>
        <translation>Please try again.</translation>
    </message>
    <message>
        <source>계정이 있는 Mastodon 서버의 주소를 입력하여 주십시오. Yolvi 를 그 서버에 앱으로 등록하고, 서버의 로그인 페이지를 엽니다.</source>
        <translation>Enter the address of the Mastodon server of your account. Yolvi registers there as an application and opens the server&apos;s sign-in page.</translation>
    </message>
    <message>
        <source>계정 비밀번호가 아니라 앱 비밀번호를 입력하여 주십시오 (Bluesky 설정 &gt; 개인정보 및 보안 &gt; 앱 비밀번호에서 만듭니다). 앱 비밀번호는 저장하지 않습니다.</source>
        <translation>Enter an app password, not the account password (made in Bluesky&apos;s Settings &gt; Privacy and security &gt; App passwords). The app password is not stored.</translation>
    </message>
    <message>
        <source>Mastodon 로그인</source>
        <translation>Mastodon sign-in</translation>
    </message>
    <message>
        <source>Bluesky 로그인</source>
        <translation>Bluesky sign-in</translation>
    </message>
    <message>
        <source>서버</source>
        <translation>Server</translation>
    </message>
    <message>
        <source>핸들</source>
        <translation>Handle</translation>
    </message>
    <message>
        <source>앱 비밀번호</source>
        <translation>App password</translation>
    </message>
    <message>
        <source>서비스</source>
        <translation>Service</translation>
    </message>
    <message>
        <source>로그인</source>
        <translation>Sign in</translation>
    </message>
    <message>
        <source>%1 에 Yolvi 를 등록하는 중입니다...</source>
        <translation>Registering Yolvi on %1...</translation>
    </message>
    <message>
        <source>로그인을 시작할 수 없습니다: %1</source>
        <translation>Could not start the sign-in: %1</translation>
    </message>
    <message>
        <source>로그인하는 중입니다...</source>
        <translation>Signing in...</translation>
    </message>
</context>
<context>
    <name>SignIn</name>
    <message>
        <source>Yolvi의 로그인 창입니다. yolvi가 소셜 네트워크 로그인을 위해 실행합니다.</source>
        <translation>Yolvi&apos;s sign-in window. yolvi starts it to sign in to a social network.</translation>
    </message>
</context>
<context>
    <name>SignInWindow</name>
    <message>
        <source>Yolvi 로그인</source>
        <translation>Yolvi Sign-in</translation>
    </message>
</context>
<context>
    <name>SocialAccount</name>
    <message>
        <source>설정 %1 의 주소가 https 가 아닙니다. 로그인 정보는 https 로만 보냅니다.</source>
        <translation>The address in the setting %1 is not https. Logins are sent over https only.</translation>
    </message>
    <message>
        <source>서버 주소를 쓸 수 없습니다: %1 (https 주소의 호스트만 받습니다, 예: https://mastodon.social)</source>
        <translation>The server address cannot be used: %1 (only the host of an https address is taken, e.g. https://mastodon.social)</translation>
    </message>
    <message>
        <source>서버가 응답하지 않습니다</source>
        <translation>The server does not answer</translation>
    </message>
    <message>
        <source>서버에 연결할 수 없습니다</source>
        <translation>Cannot connect to the server</translation>
    </message>
    <message>
        <source>취소했습니다</source>
        <translation>Cancelled</translation>
    </message>
    <message>
        <source>로그인 정보는 https 주소로만 보냅니다</source>
        <translation>Logins are sent to https addresses only</translation>
    </message>
    <message>
        <source>서버가 다른 곳으로 보내려 하여 따르지 않았습니다</source>
        <translation>The server sent the request elsewhere; it was not followed</translation>
    </message>
    <message>
        <source>서버의 응답이 너무 큽니다</source>
        <translation>The server&apos;s answer is too large</translation>
    </message>
    <message>
        <source>서버 주소가 올바르지 않습니다</source>
        <translation>The server address is not valid</translation>
    </message>
    <message>
        <source>서버와 통신할 수 없습니다: %1</source>
        <translation>Cannot talk to the server: %1</translation>
    </message>
    <message>
        <source>서버가 알 수 없는 응답을 보냈습니다 (상태 %1)</source>
        <translation>The server sent an unexpected answer (status %1)</translation>
    </message>
    <message>
        <source>서버가 요청을 받지 않았습니다 (상태 %1)</source>
        <translation>The server refused the request (status %1)</translation>
    </message>
    <message>
        <source>%1 (상태 %2)</source>
        <translation>%1 (status %2)</translation>
    </message>
</context>
<context>
    <name>SyncOffsets</name>
    <message>
        <source>싱크 %1%2초</source>
        <translation>Timing %1%2 s</translation>
    </message>
</context>
<context>
    <name>SyncedLyricsLookup</name>
    <message>
        <source>싱크 가사: %1 이 제때 답하지 않았습니다</source>
        <translation>synced lyrics: %1 did not answer in time</translation>
    </message>
</context>
<context>
    <name>TimedLyrics</name>
    <message>
        <source>싱크 가사가 %2 MiB 보다 커서 쓰지 않았습니다: %1</source>
        <translation>Timed lyrics in %1 are larger than %2 MiB and were not used</translation>
    </message>
    <message>
        <source>싱크 가사가 %2 줄이 넘어서 쓰지 않았습니다: %1</source>
        <translation>Timed lyrics in %1 have more than %2 lines and were not used</translation>
    </message>
</context>
<context>
    <name>TimedLyricsSaver</name>
    <message>
        <source>싱크 가사를 어디에 저장할까요?</source>
        <translation>Where should the timed lyrics be saved?</translation>
    </message>
    <message>
        <source>LRC 파일</source>
        <translation>LRC file</translation>
    </message>
    <message>
        <source>가사 태그</source>
        <translation>Lyrics tag</translation>
    </message>
    <message>
        <source>둘 다</source>
        <translation>Both</translation>
    </message>
    <message>
        <source>취소</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>알 수 없음</source>
        <translation>Unknown</translation>
    </message>
    <message>
        <source>확인</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>가사 저장 실패</source>
        <translation>Could not save the lyrics</translation>
    </message>
    <message>
        <source>시간이 있는 줄이 없습니다.</source>
        <translation>No line has a time.</translation>
    </message>
    <message>
        <source>이 곡은 파일이 없습니다.</source>
        <translation>This song has no file.</translation>
    </message>
    <message>
        <source>LRC 파일: %1
가사 태그: %2</source>
        <translation>LRC file: %1
Lyrics tag: %2</translation>
    </message>
    <message>
        <source>이 곡의 싱크 조절 값(%1)을 시간에 반영</source>
        <translation>Write this song&apos;s timing offset (%1) into the times</translation>
    </message>
    <message>
        <source>%1 파일이 이미 있습니다.</source>
        <translation>The file %1 already exists.</translation>
    </message>
    <message>
        <source>새 싱크 가사로 바꾸시겠습니까?</source>
        <translation>Replace it with the new timed lyrics?</translation>
    </message>
    <message>
        <source>바꾸기</source>
        <translation>Replace</translation>
    </message>
    <message>
        <source>LRC 파일 저장 실패</source>
        <translation>Could not save the LRC file</translation>
    </message>
    <message>
        <source>LRC 파일을 저장했습니다.</source>
        <translation>Saved the LRC file.</translation>
    </message>
    <message>
        <source>다시 시도하여 주십시오.</source>
        <translation>Please try again.</translation>
    </message>
    <message>
        <source>가사 태그에 저장했습니다.</source>
        <translation>Saved into the lyrics tag.</translation>
    </message>
    <message>
        <source>LRCLIB에 올릴 수 없습니다.</source>
        <translation>Cannot publish to LRCLIB.</translation>
    </message>
    <message>
        <source>이 싱크 가사를 LRCLIB에 올릴까요?</source>
        <translation>Publish these timed lyrics to LRCLIB?</translation>
    </message>
    <message>
        <source>제목: %1
아티스트: %2
앨범: %3
길이: %4

올린 가사는 누구나 보고 쓸 수 있습니다.</source>
        <translation>Title: %1
Artist: %2
Album: %3
Length: %4

Published lyrics can be seen and used by anyone.</translation>
    </message>
    <message>
        <source>올리기</source>
        <translation>Publish</translation>
    </message>
    <message>
        <source>가사:
%1

싱크 가사:
%2</source>
        <translation>Lyrics:
%1

Timed lyrics:
%2</translation>
    </message>
    <message>
        <source>작업 증명을 요청하는 중...</source>
        <translation>Asking for the proof of work...</translation>
    </message>
    <message>
        <source>작업 증명을 계산하는 중... (해시 %L1개)</source>
        <translation>Working out the proof of work... (%L1 hashes)</translation>
    </message>
    <message>
        <source>가사를 보내는 중...</source>
        <translation>Sending the lyrics...</translation>
    </message>
    <message>
        <source>LRCLIB에 올렸습니다.</source>
        <translation>Published to LRCLIB.</translation>
    </message>
    <message>
        <source>LRCLIB에 올리지 못했습니다.</source>
        <translation>Could not publish to LRCLIB.</translation>
    </message>
</context>
<context>
    <name>Yolvi</name>
    <message>
        <source>설정을 저장할 수 없습니다.</source>
        <translation>The settings cannot be saved.</translation>
    </message>
    <message>
        <source>사용법: yolvi [옵션]
음악 플레이어가 재생하는 곡의 싱크 가사를 작은 떠 있는 창에 보여 줍니다.

  -h, --help     이 도움말을 보여 주고 끝냅니다
  -v, --version  버전을 보여 주고 끝냅니다

Yolvi가 이미 실행 중이면, 다시 실행할 때 그 창을 앞으로 가져옵니다.
설정: ~/.config/yolvi/yolvi.conf, 또는 YOLVI_CONFIG 가 가리키는 파일.
</source>
        <translation>Usage: yolvi [OPTION]
Shows the synced lyrics of what the music player plays in a small floating window.

  -h, --help     show this help and exit
  -v, --version  show the version and exit

When Yolvi already runs, starting it again brings its window to the front.
Settings: ~/.config/yolvi/yolvi.conf, or the file named by YOLVI_CONFIG.
</translation>
    </message>
    <message>
        <source>yolvi: 알 수 없는 인자입니다: &apos;%1&apos;
</source>
        <translation>yolvi: unknown argument &apos;%1&apos;
</translation>
    </message>
    <message>
        <source>yolvi: 다른 실행 중인 Yolvi가 %1 을 가지고 있지만 응답하지 않습니다</source>
        <translation>yolvi: another instance holds %1 but does not answer</translation>
    </message>
    <message>
        <source>yolvi: 스크린숏을 저장할 수 없습니다</source>
        <translation>yolvi: could not write the screenshot</translation>
    </message>
</context>
</TS>
